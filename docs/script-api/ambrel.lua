---@meta
-- The shell's script API for the Lua language server. Generated from the script host's binding table; do not edit. Regenerate with: make script-api

---A byte array argument: a Lua string (its bytes as they are) or a byte-array object.
---@alias bytes string|engine.Bytes

---@class engine.Bytes

engine = engine or {}
Ambrel = Ambrel or {}
Korvane = Korvane or {}
Korvane.socket = Korvane.socket or {}
Korvane.encrypt = Korvane.encrypt or {}
Korvane.ui = Korvane.ui or {}
Game = Game or {}
Game.Scene = Game.Scene or {}

---@class FileLoader
FileLoader = {}

---@param a1 engine.Component|nil
---@param a2 string
---@param a3 string
---@param a4 function|nil
---@param a5 any
---@param a6? function|nil @ default nil
---@param a7? integer @ default 0
function FileLoader:DownloadFileAsync(a1, a2, a3, a4, a5, a6, a7) end

---@param a1 string
---@param a2 string
---@param a3? function|nil @ default nil
---@param a4? any @ default nil
---@param a5? function|nil @ default nil
---@param a6? function|nil @ default nil
---@param a7? integer @ default 0
function FileLoader:DownloadFileWithProgress(a1, a2, a3, a4, a5, a6, a7) end

---@param a1 engine.Component|nil
---@param a2 string
---@param a3 string
---@param a4? function|nil @ default nil
---@param a5? any @ default nil
function FileLoader:LoadWWWText(a1, a2, a3, a4, a5) end

---@param a1? string @ default ""
---@return FileLoader
function FileLoader.New(a1) end

---@param a1 string
---@param a2? string @ default ""
function FileLoader:UnZip(a1, a2) end

---@param a1 string
---@param a2 string
---@param a3? string @ default ""
---@param a4? function|nil @ default nil
---@param a5? any @ default nil
---@param a6? boolean @ default true
function FileLoader:UnZipResource(a1, a2, a3, a4, a5, a6) end

---@class FileLoaderManager
---@field mono engine.Component|nil
FileLoaderManager = {}

---@param a1 string
---@param a2 string
---@param a3? function|nil @ default nil
---@param a4? any @ default nil
---@param a5? function|nil @ default nil
---@param a6? function|nil @ default nil
---@param a7? integer @ default 0
function FileLoaderManager:DownloadFile(a1, a2, a3, a4, a5, a6, a7) end

---@param a1 string
---@param a2? function|nil @ default nil
---@param a3? any @ default nil
function FileLoaderManager:LoadWWWText(a1, a2, a3) end

---@param a1 string
---@return FileLoaderManager
function FileLoaderManager.New(a1) end

---@param a1 string
function FileLoaderManager:SetLocalPath(a1) end

---@param a1 string
function FileLoaderManager:SetUnCompressPath(a1) end

---@param a1 string
---@param a2 string
---@param a3? string @ default ""
---@param a4? function|nil @ default nil
---@param a5? any @ default nil
---@param a6? boolean @ default true
function FileLoaderManager:UnZipResource(a1, a2, a3, a4, a5, a6) end

---@class ScreenShot
---@field bc engine.Shader|nil @ static
---@field gb engine.Shader|nil @ static
---@field sp engine.Shader|nil @ static
ScreenShot = {}

---@param a1 engine.Camera|nil
---@param a2 engine.Color
---@param a3? number @ default 3.0
---@return engine.RenderTarget|nil
function ScreenShot.GenerateBlurBlendColorScreenShot(a1, a2, a3) end

---@return ScreenShot
function ScreenShot.New() end

---@param a1 engine.Shader|nil
---@param a2 engine.Shader|nil
---@param a3 engine.Shader|nil
function ScreenShot.setup(a1, a2, a3) end

---@class SceneLightMgr : engine.Component
---@field _Ambient engine.Color
---@field _AmbientIntensity number
---@field _CharDiffuse engine.Color
---@field _CharDiffuseIntensity number
---@field _CharSpecular engine.Color
---@field _CharSpecularIntensity number
---@field _ObjDiffuse engine.Color
---@field _ObjDiffuseIntensity number
---@field _ObjSpecular engine.Color
---@field _ObjSpecularIntensity number
---@field _HarmoneyColor engine.Color
---@field _FogEnable boolean
---@field _FogStart number
---@field _FogEnd number
---@field _FogIntensity number
---@field _FogColor1 engine.Color
---@field _FogColor2 engine.Color
---@field _FogVaryCenter number
---@field _FogVaryRange number
SceneLightMgr = {}

---@class engine.Vector2
---@field x number
---@field y number
---@field magnitude number @ read-only
engine.Vector2 = {}

---@param a1? number @ default 0.0
---@param a2? number @ default 0.0
---@return engine.Vector2
function engine.Vector2.New(a1, a2) end

---@class engine.Vector3
---@field x number
---@field y number
---@field z number
---@field magnitude number @ read-only
engine.Vector3 = {}

---@param a1? number @ default 0.0
---@param a2? number @ default 0.0
---@param a3? number @ default 0.0
---@return engine.Vector3
function engine.Vector3.New(a1, a2, a3) end

---@class engine.Color
---@field r number
---@field g number
---@field b number
---@field a number
engine.Color = {}

---@param a1? number @ default 0.0
---@param a2? number @ default 0.0
---@param a3? number @ default 0.0
---@param a4? number @ default 1.0
---@return engine.Color
function engine.Color.New(a1, a2, a3, a4) end

---@class engine.Rect
---@field x number
---@field y number
---@field width number
---@field height number
---@field xMin number @ read-only
---@field yMin number @ read-only
---@field xMax number @ read-only
---@field yMax number @ read-only
---@field center engine.Vector2 @ read-only
---@field size engine.Vector2 @ read-only
engine.Rect = {}

---@param a1 engine.Vector2
---@return boolean
function engine.Rect:Contains(a1) end

---@param a1? number @ default 0.0
---@param a2? number @ default 0.0
---@param a3? number @ default 0.0
---@param a4? number @ default 0.0
---@return engine.Rect
function engine.Rect.New(a1, a2, a3, a4) end

---@class engine.SceneObject
---@field name string
---@field activeSelf boolean @ read-only
---@field activeInHierarchy boolean @ read-only
---@field transform engine.Transform|nil @ read-only
---@field childCount integer @ read-only
engine.SceneObject = {}

---@param a1 string
---@return engine.Component|nil
function engine.SceneObject:AddComponent(a1) end

function engine.SceneObject:Destroy() end

---@param a1 string
---@return engine.SceneObject|nil
function engine.SceneObject.Find(a1) end

---@param a1 integer
---@return engine.SceneObject|nil
function engine.SceneObject:GetChild(a1) end

---@param a1 string
---@return engine.Component|nil
function engine.SceneObject:GetComponent(a1) end

---@param a1 string
---@return engine.SceneObject
function engine.SceneObject.New(a1) end

---@param a1 boolean
function engine.SceneObject:SetActive(a1) end

---@class engine.Component
---@field sceneObject engine.SceneObject|nil @ read-only
---@field transform engine.Transform|nil @ read-only
---@field name string @ read-only
---@field enabled boolean
engine.Component = {}

function engine.Component:Destroy() end

---@class engine.Transform : engine.Component
---@field parent engine.Transform|nil
---@field childCount integer @ read-only
---@field localPosition engine.Vector3
---@field localScale engine.Vector3
engine.Transform = {}

---@param a1 string
---@return engine.Transform|nil
function engine.Transform:Find(a1) end

---@param a1 integer
---@return engine.Transform|nil
function engine.Transform:GetChild(a1) end

---@param a1 engine.Transform|nil
function engine.Transform:SetParent(a1) end

---@class engine.Time
---@field deltaTime number @ static read-only
---@field fixedDeltaTime number @ static read-only
---@field time number @ static read-only
---@field frameCount number @ static read-only
---@field realtimeSinceStartup number @ static read-only
engine.Time = {}

---@class engine.Application
---@field platform integer @ static read-only
---@field platformName string @ static read-only
---@field isEditor boolean @ static read-only
---@field isMobilePlatform boolean @ static read-only
---@field targetFrameRate integer @ static
---@field applicationDataPath string @ static read-only
---@field writableDataDir string @ static read-only
---@field assetDir string @ static read-only
---@field version string @ static read-only
engine.Application = {}

---@class engine.Debug
engine.Debug = {}

---@param a1 string
function engine.Debug.Log(a1) end

---@param a1 string
function engine.Debug.LogError(a1) end

---@param a1 string
function engine.Debug.LogWarning(a1) end

---@class engine.Vector4
---@field x number
---@field y number
---@field z number
---@field w number
engine.Vector4 = {}

---@param a1? number @ default 0.0
---@param a2? number @ default 0.0
---@param a3? number @ default 0.0
---@param a4? number @ default 0.0
---@return engine.Vector4
function engine.Vector4.New(a1, a2, a3, a4) end

---@class engine.Texture
---@field width integer @ read-only
---@field height integer @ read-only
---@field filterMode integer
---@field wrapMode integer
---@field released boolean @ read-only
engine.Texture = {}

---@param a1 string
---@param a2 function|nil
function engine.Texture.Load(a1, a2) end

function engine.Texture:Release() end

---@class engine.RenderTarget : engine.Texture
---@field depth integer @ read-only
---@field temporary boolean @ read-only
engine.RenderTarget = {}

function engine.RenderTarget:DiscardContents() end

---@param a1 integer
---@param a2 integer
---@param a3? integer @ default 0
---@return engine.RenderTarget|nil
function engine.RenderTarget.GetTemporary(a1, a2, a3) end

---@param a1 integer
---@param a2 integer
---@param a3? integer @ default 0
---@return engine.RenderTarget
function engine.RenderTarget.New(a1, a2, a3) end

---@param a1 any
function engine.RenderTarget.ReleaseTemporary(a1) end

---@class engine.Sprite
---@field texture engine.Texture|nil @ read-only
---@field rect engine.Rect @ read-only
---@field pivot engine.Vector2 @ read-only
---@field pixelsPerUnit number @ read-only
---@field width number @ read-only
---@field height number @ read-only
engine.Sprite = {}

---@param a1 string
---@return engine.Sprite|nil
---@overload fun(a1: string, a2: number): engine.Sprite|nil
function engine.Sprite.Load(a1) end

---@param a1 engine.Texture|nil
---@param a2? engine.Rect|nil @ default ...
---@param a3? engine.Vector2|nil @ default ...
---@param a4? number @ default 100.0
---@return engine.Sprite
function engine.Sprite.New(a1, a2, a3, a4) end

---@class engine.Shader
---@field name string @ read-only
---@field isSupported boolean @ read-only
engine.Shader = {}

---@param a1 string
---@return engine.Shader|nil
function engine.Shader.Find(a1) end

---@class engine.Material
---@field shader engine.Shader|nil
engine.Material = {}

---@param a1 string
---@return engine.Color
function engine.Material:GetColor(a1) end

---@param a1 string
---@return number
function engine.Material:GetFloat(a1) end

---@param a1 string
---@return engine.Texture|nil
function engine.Material:GetTexture(a1) end

---@param a1 string
---@return engine.Vector4
function engine.Material:GetVector(a1) end

---@param a1 string
---@return boolean
function engine.Material:HasProperty(a1) end

---@param a1 engine.Shader|nil
---@return engine.Material
---@overload fun(a1: engine.Material|nil): engine.Material
function engine.Material.New(a1) end

---@param a1 string
---@param a2 engine.Color
function engine.Material:SetColor(a1, a2) end

---@param a1 string
---@param a2 number
function engine.Material:SetFloat(a1, a2) end

---@param a1 string
---@param a2 engine.Texture|nil
function engine.Material:SetTexture(a1, a2) end

---@param a1 string
---@param a2 engine.Vector4
function engine.Material:SetVector(a1, a2) end

---@class engine.Graphics
---@field supportsRenderTargets boolean @ static read-only
---@field supportsImageEffects boolean @ static read-only
---@field drawCalls integer @ static read-only
engine.Graphics = {}

---@param a1 engine.Texture
---@param a2 engine.RenderTarget|nil
---@param a3? engine.Material|nil @ default ...
function engine.Graphics.Blit(a1, a2, a3) end

---@param a1 string
---@return engine.Color
function engine.Graphics.GetGlobalColor(a1) end

---@param a1 string
---@return number
function engine.Graphics.GetGlobalFloat(a1) end

---@param a1 string
---@return engine.Vector4
function engine.Graphics.GetGlobalVector(a1) end

---@param a1 string
---@param a2 engine.Color
function engine.Graphics.SetGlobalColor(a1, a2) end

---@param a1 string
---@param a2 number
function engine.Graphics.SetGlobalFloat(a1, a2) end

---@param a1 string
---@param a2 engine.Vector4
function engine.Graphics.SetGlobalVector(a1, a2) end

---@class engine.Screen
---@field width integer @ static read-only
---@field height integer @ static read-only
engine.Screen = {}

---@class engine.Camera : engine.Component
---@field main engine.Camera|nil @ static read-only
---@field clearFlags integer
---@field backgroundColor engine.Color
---@field depth number
---@field orthographic boolean
---@field orthographicSize number
---@field fieldOfView number
---@field nearClipPlane number
---@field farClipPlane number
---@field rect engine.Rect
---@field targetTexture engine.RenderTarget|nil
---@field pixelWidth integer @ read-only
---@field pixelHeight integer @ read-only
---@field aspect number @ read-only
engine.Camera = {}

function engine.Camera:Render() end

---@param a1 engine.Vector3
---@return engine.Vector3
function engine.Camera:ScreenToWorldPoint(a1) end

---@param a1 engine.Vector3
---@return engine.Vector3
function engine.Camera:WorldToScreenPoint(a1) end

---@class engine.SpriteRenderer : engine.Component
---@field sprite engine.Sprite|nil
---@field color engine.Color
---@field flipX boolean
---@field flipY boolean
---@field sortingOrder integer
---@field material engine.Material|nil
engine.SpriteRenderer = {}

---@class engine.Touch
---@field fingerId number @ read-only
---@field position engine.Vector2 @ read-only
---@field deltaPosition engine.Vector2 @ read-only
---@field phase integer @ read-only
engine.Touch = {}

---@class engine.Input
---@field anyKeyDown boolean @ static read-only
---@field inputString string @ static read-only
---@field mousePosition engine.Vector3 @ static read-only
---@field mouseScrollDelta engine.Vector2 @ static read-only
---@field touchCount integer @ static read-only
engine.Input = {}

---@param a1 string
---@return boolean
function engine.Input.GetKey(a1) end

---@param a1 string
---@return boolean
function engine.Input.GetKeyDown(a1) end

---@param a1 string
---@return boolean
function engine.Input.GetKeyUp(a1) end

---@param a1 integer
---@return boolean
function engine.Input.GetMouseButton(a1) end

---@param a1 integer
---@return boolean
function engine.Input.GetMouseButtonDown(a1) end

---@param a1 integer
---@return boolean
function engine.Input.GetMouseButtonUp(a1) end

---@param a1 integer
---@return engine.Touch
function engine.Input.GetTouch(a1) end

---@param a1 string
---@param a2 boolean
function engine.Input.InjectKey(a1, a2) end

---@param a1 integer
---@param a2 boolean
function engine.Input.InjectMouseButton(a1, a2) end

---@param a1 number
---@param a2 number
function engine.Input.InjectMouseMove(a1, a2) end

---@param a1 number
---@param a2 integer
---@param a3 number
---@param a4 number
function engine.Input.InjectTouch(a1, a2, a3, a4) end

---@class engine.Font
---@field default engine.Font|nil @ static read-only
---@field familyName string @ read-only
engine.Font = {}

---@param a1 string
---@return engine.Font|nil
function engine.Font.Load(a1) end

---@class engine.RectTransform : engine.Transform
---@field anchorMin engine.Vector2
---@field anchorMax engine.Vector2
---@field pivot engine.Vector2
---@field sizeDelta engine.Vector2
---@field anchoredPosition engine.Vector2
---@field anchoredPosition3D engine.Vector3
---@field localPosition engine.Vector3
---@field rect engine.Rect @ read-only
engine.RectTransform = {}

---@param a1 integer
---@return engine.Vector3
function engine.RectTransform:GetWorldCorner(a1) end

---@param a1 engine.RectTransform|nil
---@param a2 engine.Vector2
---@return boolean
function engine.RectTransform.RectangleContainsScreenPoint(a1, a2) end

---@param a1 engine.RectTransform|nil
---@param a2 engine.Vector2
---@return engine.Vector2|nil
function engine.RectTransform.ScreenPointToLocalPointInRectangle(a1, a2) end

---@param a1 integer
---@param a2 number
function engine.RectTransform:SetSizeWithCurrentAnchors(a1, a2) end

---@class engine.Canvas : engine.Component
---@field renderMode integer
---@field planeDistance number
---@field pixelPerfect boolean
---@field referencePixelsPerUnit number
---@field sortingOrder integer
---@field scaleFactor number
---@field worldCamera engine.Component|nil
engine.Canvas = {}

---@class engine.CanvasScaler : engine.Component
---@field uiScaleMode integer
---@field scaleFactor number
---@field referenceResolution engine.Vector2
---@field matchWidthOrHeight number
---@field referencePixelsPerUnit number
engine.CanvasScaler = {}

---@class engine.Graphic : engine.Component
---@field color engine.Color
---@field raycastTarget boolean
---@field rectTransform engine.RectTransform|nil @ read-only
---@field canvas engine.Canvas|nil @ read-only
---@field material engine.Material|nil
---@field materialShaderName string @ read-only
engine.Graphic = {}

function engine.Graphic:Rebuild() end

function engine.Graphic:SetAllDirty() end

function engine.Graphic:SetLayoutDirty() end

function engine.Graphic:SetMaterialDirty() end

function engine.Graphic:SetVerticesDirty() end

---@class engine.Image : engine.Graphic
---@field sprite engine.Sprite|nil
---@field type integer
---@field fillCenter boolean
---@field preserveAspect boolean
---@field preferredWidth number @ read-only
---@field preferredHeight number @ read-only
engine.Image = {}

---@param a1 number
---@param a2 number
---@param a3 number
---@param a4 number
function engine.Image:SetBorder(a1, a2, a3, a4) end

function engine.Image:SetNativeSize() end

---@class engine.Text : engine.Graphic
---@field text string
---@field font any
---@field fontSize integer
---@field fontStyle integer
---@field lineSpacing number
---@field richText boolean
---@field alignment integer
---@field horizontalOverflow integer
---@field verticalOverflow integer
---@field bestFit boolean
---@field bestFitMinSize integer
---@field bestFitMaxSize integer
---@field pixelsPerUnit number @ read-only
---@field preferredWidth number @ read-only
---@field preferredHeight number @ read-only
engine.Text = {}

---@class engine.Mask : engine.Component
engine.Mask = {}

---@class engine.LayoutElement : engine.Component
---@field ignoreLayout boolean
---@field minWidth number
---@field minHeight number
---@field preferredWidth number
---@field preferredHeight number
---@field flexibleWidth number
---@field flexibleHeight number
---@field layoutPriority integer
engine.LayoutElement = {}

---@class engine.HorizontalLayoutGroup : engine.Component
---@field spacing number
---@field childForceExpandWidth boolean
---@field childForceExpandHeight boolean
---@field childControlWidth boolean
---@field childControlHeight boolean
---@field childAlignment integer
engine.HorizontalLayoutGroup = {}

---@param a1 integer
---@param a2 integer
---@param a3 integer
---@param a4 integer
function engine.HorizontalLayoutGroup:SetPadding(a1, a2, a3, a4) end

---@class engine.VerticalLayoutGroup : engine.Component
---@field spacing number
---@field childForceExpandWidth boolean
---@field childForceExpandHeight boolean
---@field childControlWidth boolean
---@field childControlHeight boolean
---@field childAlignment integer
engine.VerticalLayoutGroup = {}

---@param a1 integer
---@param a2 integer
---@param a3 integer
---@param a4 integer
function engine.VerticalLayoutGroup:SetPadding(a1, a2, a3, a4) end

---@class engine.GridLayoutGroup : engine.Component
---@field cellSize engine.Vector2
---@field spacing engine.Vector2
---@field startCorner integer
---@field startAxis integer
---@field constraint integer
---@field constraintCount integer
---@field childAlignment integer
engine.GridLayoutGroup = {}

---@param a1 integer
---@param a2 integer
---@param a3 integer
---@param a4 integer
function engine.GridLayoutGroup:SetPadding(a1, a2, a3, a4) end

---@class engine.ContentSizeFitter : engine.Component
---@field horizontalFit integer
---@field verticalFit integer
engine.ContentSizeFitter = {}

---@class engine.PointerEvent
---@field pointerId integer
---@field position engine.Vector2
---@field delta engine.Vector2
---@field pressPosition engine.Vector2
---@field scrollDelta engine.Vector2
---@field button integer
---@field clickCount integer
---@field clickTime number
---@field dragging boolean
---@field eligibleForClick boolean
---@field useDragThreshold boolean
---@field used boolean
---@field pressEventCamera engine.Component|nil @ read-only
---@field pointerPress engine.SceneObject|nil
---@field rawPointerPress engine.SceneObject|nil @ read-only
---@field pointerDrag engine.SceneObject|nil
---@field pointerEnter engine.SceneObject|nil @ read-only
---@field currentObject engine.SceneObject|nil @ read-only
engine.PointerEvent = {}

---@return engine.PointerEvent
function engine.PointerEvent.New() end

---@class engine.ExecuteEvents
engine.ExecuteEvents = {}

---@param a1 engine.SceneObject|nil
---@param a2 engine.PointerEvent|nil
---@param a3 string
---@return boolean
function engine.ExecuteEvents.Execute(a1, a2, a3) end

---@param a1 engine.SceneObject|nil
---@param a2 engine.PointerEvent|nil
---@param a3 string
---@return engine.SceneObject|nil
function engine.ExecuteEvents.ExecuteHierarchy(a1, a2, a3) end

---@param a1 engine.SceneObject|nil
---@param a2 string
---@return engine.SceneObject|nil
function engine.ExecuteEvents.GetEventHandler(a1, a2) end

---@class engine.EventSystem : engine.Component
---@field current engine.EventSystem|nil @ static read-only
---@field pixelDragThreshold integer
---@field multiClickTime number
engine.EventSystem = {}

---@return boolean
---@overload fun(self: engine.EventSystem, a1: integer): boolean
function engine.EventSystem:IsPointerOverObject() end

---@param a1 engine.Vector2
---@return engine.SceneObject|nil
function engine.EventSystem.RaycastObject(a1) end

---@class engine.ScrollView : engine.Component
---@field content engine.RectTransform|nil
---@field viewport engine.RectTransform|nil
---@field horizontal boolean
---@field vertical boolean
---@field movementType integer
---@field elasticity number
---@field inertia boolean
---@field decelerationRate number
---@field scrollSensitivity number
---@field velocity engine.Vector2
---@field normalizedPosition engine.Vector2
---@field horizontalNormalizedPosition number
---@field verticalNormalizedPosition number
engine.ScrollView = {}

---@param a1 function|nil
function engine.ScrollView:AddValueChanged(a1) end

function engine.ScrollView:RemoveAllValueChanged() end

function engine.ScrollView:StopMovement() end

---@class engine.Templates
engine.Templates = {}

---@param a1 engine.SceneObject|nil
---@param a2 string
---@return engine.SceneObject|nil
function engine.Templates.Find(a1, a2) end

---@param a1 string
---@param a2 engine.SceneObject|nil
---@return engine.SceneObject|nil
---@overload fun(a1: string): engine.SceneObject|nil
function engine.Templates.Instantiate(a1, a2) end

---@class Ambrel.Util
---@field DataPath string @ static read-only
---@field NetAvailable boolean @ static read-only
---@field IsWifi boolean @ static read-only
Ambrel.Util = {}

---@param a1 string
function Ambrel.Util.AddResSearchPath(a1) end

---@return string
function Ambrel.Util.AppContentPath() end

---@return boolean
function Ambrel.Util.CheckEnvironment() end

---@return integer
function Ambrel.Util.CheckRuntimeFile() end

---@param a1 engine.SceneObject|nil
---@param a2 string
---@return engine.SceneObject|nil
---@overload fun(a1: engine.Transform|nil, a2: string): engine.SceneObject|nil
function Ambrel.Util.Child(a1, a2) end

---@param a1 engine.Transform|nil
---@overload fun(a1: engine.SceneObject|nil)
function Ambrel.Util.ClearChild(a1) end

---@param a1 any
---@return number
function Ambrel.Util.Float(a1) end

---@param a1 string
---@return string
function Ambrel.Util.GetFileText(a1) end

---@return string
function Ambrel.Util.GetRelativePath() end

---@param a1 string
---@return string
function Ambrel.Util.GetResSearchPath(a1) end

---@return integer
function Ambrel.Util.GetTime() end

---@param a1 any
---@return integer
function Ambrel.Util.Int(a1) end

---@param a1 string
function Ambrel.Util.Log(a1) end

---@param a1 string
function Ambrel.Util.LogError(a1) end

---@param a1 string
function Ambrel.Util.LogWarning(a1) end

---@param a1 any
---@return integer
function Ambrel.Util.Long(a1) end

---@return Ambrel.Util
function Ambrel.Util.New() end

---@param a1 engine.SceneObject|nil
---@param a2 string
---@return engine.SceneObject|nil
---@overload fun(a1: engine.Transform|nil, a2: string): engine.SceneObject|nil
function Ambrel.Util.Peer(a1, a2) end

---@param a1 number
---@param a2 number
---@return number
function Ambrel.Util.Random(a1, a2) end

---@param a1 string
---@return string
function Ambrel.Util.Uid(a1) end

---@param a1 string
---@return string
function Ambrel.Util.md5(a1) end

---@param a1 string
---@return string
function Ambrel.Util.md5file(a1) end

---@class Ambrel.AppConst
---@field AppName string @ static read-only
---@field LuaTempDir string @ static read-only
---@field ExtName string @ static read-only
---@field AssetDir string @ static read-only
---@field FrameworkRoot string @ static read-only
---@field Version string @ static
---@field FrameworkPath string @ static
---@field PcLuaPath string @ static
---@field PcResPath string @ static
---@field DebugMode number @ constant 0
---@field GameFrameRate number @ constant 30
---@field LuaBundleMode number @ constant 0
---@field LuaByteMode number @ constant 0
---@field PlayerMode number @ constant 3
Ambrel.AppConst = {}

---@return Ambrel.AppConst
function Ambrel.AppConst.New() end

---@class Ambrel.LuaManager : engine.Component
---@field instance Ambrel.LuaManager|nil @ static
Ambrel.LuaManager = {}

---@param a1 string
---@param a2 any[]
---@return any[]|nil
function Ambrel.LuaManager:CallFunction(a1, a2) end

function Ambrel.LuaManager:Close() end

---@param a1 string
function Ambrel.LuaManager:DoFile(a1) end

function Ambrel.LuaManager:InitStart() end

---@param a1 string
function Ambrel.LuaManager:LuaDoString(a1) end

function Ambrel.LuaManager:LuaGC() end

---@class Ambrel.Profile
Ambrel.Profile = {}

---@param a1 string
function Ambrel.Profile.Begin(a1) end

function Ambrel.Profile.End() end

---@class Ambrel.SDKManager : engine.Component
Ambrel.SDKManager = {}

---@param a1 string
function Ambrel.SDKManager:callToLumo(a1) end

---@param a1 boolean
function Ambrel.SDKManager:showLogEnable(a1) end

---@param a1 integer
---@param a2? string @ default ""
---@return string|nil
function Ambrel.SDKManager:ucall(a1, a2) end

---@class Korvane.socket.SocketNative
---@field receivePackTime integer
---@field ip string
---@field port integer
---@field isUseDns boolean
---@field maxBachNum integer
---@field closeTimeOut integer
---@field maxSendBytes integer
---@field maxReceiveBytes integer
---@field isConnect boolean @ read-only
Korvane.socket.SocketNative = {}

---@return Korvane.socket.SocketNative
function Korvane.socket.SocketNative.New() end

function Korvane.socket.SocketNative:clearListeners() end

function Korvane.socket.SocketNative:close() end

---@param a1 string
---@param a2 integer
function Korvane.socket.SocketNative:connect(a1, a2) end

function Korvane.socket.SocketNative:handlerRecivePack() end

---@param a1 bytes|nil
function Korvane.socket.SocketNative:send(a1) end

---@param a1 function|nil
function Korvane.socket.SocketNative:setRecivePackListener(a1) end

---@param a1 function|nil
function Korvane.socket.SocketNative:setStatusListener(a1) end

function Korvane.socket.SocketNative:startReceive() end

function Korvane.socket.SocketNative:stopReceive() end

---@class Korvane.socket.ByteArray
Korvane.socket.ByteArray = {}

---@return Korvane.socket.ByteArray
function Korvane.socket.ByteArray.New() end

---@return integer
function Korvane.socket.ByteArray:getLength() end

---@return integer
function Korvane.socket.ByteArray:getPosition() end

---@return bytes
function Korvane.socket.ByteArray:getSendBytes() end

function Korvane.socket.ByteArray:init() end

---@param a1 bytes|nil
---@param a2? integer @ default 0
function Korvane.socket.ByteArray:loadBytes(a1, a2) end

function Korvane.socket.ByteArray:reSet() end

---@return boolean
function Korvane.socket.ByteArray:readBoolean() end

---@return integer
function Korvane.socket.ByteArray:readByte() end

---@return integer
function Korvane.socket.ByteArray:readInt() end

---@return string
function Korvane.socket.ByteArray:readIntString() end

---@return number
function Korvane.socket.ByteArray:readNumber() end

---@return integer
function Korvane.socket.ByteArray:readShort() end

---@return string
function Korvane.socket.ByteArray:readString() end

---@return integer
function Korvane.socket.ByteArray:readUByte() end

---@return integer
function Korvane.socket.ByteArray:readUInt() end

---@return integer
function Korvane.socket.ByteArray:readUShort() end

---@param a1 integer
function Korvane.socket.ByteArray:setPosition(a1) end

---@param a1 boolean
function Korvane.socket.ByteArray:writeBoolean(a1) end

---@param a1 integer
function Korvane.socket.ByteArray:writeByte(a1) end

---@param a1 integer
function Korvane.socket.ByteArray:writeInt(a1) end

---@param a1 number
function Korvane.socket.ByteArray:writeNumber(a1) end

---@param a1 integer
function Korvane.socket.ByteArray:writeShort(a1) end

---@param a1 string|nil
function Korvane.socket.ByteArray:writeString(a1) end

---@class Korvane.encrypt.Encrypt
Korvane.encrypt.Encrypt = {}

---@param a1 bytes|nil
---@return boolean
function Korvane.encrypt.Encrypt:CheckNeedEncryptRes(a1) end

---@param a1 bytes|nil
---@return nil|bytes|bytes
function Korvane.encrypt.Encrypt:EncryptRes(a1) end

---@return Korvane.encrypt.Encrypt
function Korvane.encrypt.Encrypt.New() end

---@param a1 string|nil
function Korvane.encrypt.Encrypt:SetEncryptResKey(a1) end

---@class Korvane.ui.UIData : engine.Component
---@field type string
---@field param string
Korvane.ui.UIData = {}

---@class Korvane.ui.UIButton : Korvane.ui.UIImage
---@field onPointerClick function|nil
---@field onPointerDown function|nil
---@field onPointerUp function|nil
---@field Enabled boolean
---@field ClickScale boolean
---@field playAudioFunc function|nil @ static
---@field EnableContinuousClick boolean @ write-only
---@field StartTriggerTime number @ write-only
---@field TriggerInterval number @ write-only
Korvane.ui.UIButton = {}

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIButton:OnPointerClick(a1) end

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIButton:OnPointerDown(a1) end

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIButton:OnPointerUp(a1) end

function Korvane.ui.UIButton:UpdateOriginalPosition() end

---@class Korvane.ui.UIText : engine.Text
---@field onLinkClick any
---@field IsLinkText boolean
---@field preferredHeight number @ read-only
---@field preferredWidth number @ read-only
Korvane.ui.UIText = {}

---@return string
function Korvane.ui.UIText:GetOutputText() end

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIText:OnPointerClick(a1) end

---@class Korvane.ui.UIImage : engine.Image
---@field GreyShader engine.Shader|nil @ static
---@field GreyETCShader engine.Shader|nil @ static
Korvane.ui.UIImage = {}

---@param a1 boolean
function Korvane.ui.UIImage:SetGrey(a1) end

---@class Korvane.ui.UIScrollContent : engine.Component
---@field onSizeChange Korvane.ui.UIEvent|nil
---@field onPositionChange function|nil
Korvane.ui.UIScrollContent = {}

---@class Korvane.ui.UIScrollView : engine.Component
Korvane.ui.UIScrollView = {}

---@class Korvane.ui.LinkClickEvent
Korvane.ui.LinkClickEvent = {}

---@param a1 function|nil
function Korvane.ui.LinkClickEvent:AddListener(a1) end

---@param a1 integer
function Korvane.ui.LinkClickEvent:Invoke(a1) end

---@return Korvane.ui.LinkClickEvent
function Korvane.ui.LinkClickEvent.New() end

function Korvane.ui.LinkClickEvent:RemoveAllListeners() end

---@param a1 function|nil
function Korvane.ui.LinkClickEvent:RemoveListener(a1) end

---@class Korvane.ui.UIProgressBar : Korvane.ui.UIImage
Korvane.ui.UIProgressBar = {}

---@param a1 integer
function Korvane.ui.UIProgressBar:SetMotionSpeed(a1) end

---@param a1 number
---@param a2 number
function Korvane.ui.UIProgressBar:SetSize(a1, a2) end

---@param a1 number
---@param a2 number
---@param a3? boolean @ default false
---@param a4? boolean @ default true
function Korvane.ui.UIProgressBar:SetValue(a1, a2, a3, a4) end

function Korvane.ui.UIProgressBar:dispose() end

---@class Korvane.ui.UIHotArea : engine.Graphic
---@field onPointerClick function|nil
---@field onPointerDown function|nil
---@field onPointerUp function|nil
Korvane.ui.UIHotArea = {}

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIHotArea:OnPointerClick(a1) end

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIHotArea:OnPointerDown(a1) end

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIHotArea:OnPointerUp(a1) end

function Korvane.ui.UIHotArea:SetAllDirty() end

function Korvane.ui.UIHotArea:SetLayoutDirty() end

function Korvane.ui.UIHotArea:SetMaterialDirty() end

function Korvane.ui.UIHotArea:SetVerticesDirty() end

---@class Korvane.ui.UIHotArea2 : engine.Graphic
---@field onPointerClick function|nil
---@field onPointerDown function|nil
---@field onPointerUp function|nil
---@field onBeginDrag function|nil
---@field onDrag function|nil
---@field onEndDrag function|nil
Korvane.ui.UIHotArea2 = {}

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIHotArea2:OnBeginDrag(a1) end

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIHotArea2:OnDrag(a1) end

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIHotArea2:OnEndDrag(a1) end

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIHotArea2:OnPointerClick(a1) end

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIHotArea2:OnPointerDown(a1) end

---@param a1 engine.PointerEvent|nil
function Korvane.ui.UIHotArea2:OnPointerUp(a1) end

function Korvane.ui.UIHotArea2:SetAllDirty() end

function Korvane.ui.UIHotArea2:SetLayoutDirty() end

function Korvane.ui.UIHotArea2:SetMaterialDirty() end

function Korvane.ui.UIHotArea2:SetVerticesDirty() end

---@class Korvane.ui.LinkImageText : engine.Text
---@field m_positionList any[]
---@field funLoadSprite function|nil
---@field textHeight integer
---@field onLinkClick any
---@field preferredHeight number @ read-only
---@field preferredWidth number @ read-only
Korvane.ui.LinkImageText = {}

---@param a1 engine.PointerEvent|nil
function Korvane.ui.LinkImageText:OnPointerClick(a1) end

function Korvane.ui.LinkImageText:SetVerticesDirty() end

---@class Korvane.ui.HrefClickEvent
Korvane.ui.HrefClickEvent = {}

---@param a1 function|nil
function Korvane.ui.HrefClickEvent:AddListener(a1) end

---@param a1 integer
function Korvane.ui.HrefClickEvent:Invoke(a1) end

---@return Korvane.ui.HrefClickEvent
function Korvane.ui.HrefClickEvent.New() end

function Korvane.ui.HrefClickEvent:RemoveAllListeners() end

---@param a1 function|nil
function Korvane.ui.HrefClickEvent:RemoveListener(a1) end

---@class Korvane.ui.UIEvent
Korvane.ui.UIEvent = {}

---@param a1 function|nil
function Korvane.ui.UIEvent:AddListener(a1) end

function Korvane.ui.UIEvent:Invoke() end

---@return Korvane.ui.UIEvent
function Korvane.ui.UIEvent.New() end

function Korvane.ui.UIEvent:RemoveAllListeners() end

---@param a1 function|nil
function Korvane.ui.UIEvent:RemoveListener(a1) end

---@class Game.Scene.SceneData : engine.Component
---@field objType integer
---@field objId number
Game.Scene.SceneData = {}

---@class Game.Scene.ScreenSoft : engine.Component
---@field _BloomIntensity number
---@field _Threshold number
---@field _Range number
---@field _Minus number
---@field _Center engine.Vector2
---@field _Smoothness number
---@field _Color engine.Color
---@field _VignetteIntensity number
Game.Scene.ScreenSoft = {}

---@param a1 engine.Shader|nil
---@param a2 engine.Shader|nil
---@param a3 engine.Shader|nil
---@param a4 engine.Shader|nil
function Game.Scene.ScreenSoft:Init(a1, a2, a3, a4) end

