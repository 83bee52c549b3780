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

---Fetches url into file in a frame task of mono and unpacks a .zip: stage 1 when saved, 2 when unpacked.
---@param mono engine.Component|nil
---@param url string
---@param file string
---@param successCallBack fun(one: integer, target: any, stage: integer, bytes: integer|nil)|nil
---@param target any
---@param failCallBack? fun(one: integer, target: any, error: string)|nil @ default nil
---@param loadType? integer @ default 0
function FileLoader:DownloadFileAsync(mono, url, file, successCallBack, target, failCallBack, loadType) end

---Downloads URL into filename over HTTP with progress, returning when it is over; a .zip is unpacked.
---@param URL string
---@param filename string
---@param successCallBack? fun(one: integer, target: any, stage: integer, bytes: integer|nil)|nil @ default nil
---@param target? any @ default nil
---@param failCallBack? fun(one: integer, target: any, error: string)|nil @ default nil
---@param progressCallBack? fun(one: integer, target: any, percent: integer)|nil @ default nil
---@param loadType? integer @ default 0
function FileLoader:DownloadFileWithProgress(URL, filename, successCallBack, target, failCallBack, progressCallBack, loadType) end

---Fetches url as text in a frame task of mono, saving it as file unless file is empty; stage 1 of the callback.
---@param mono engine.Component|nil
---@param url string
---@param file string
---@param completeCallBack? fun(one: integer, target: any, text: string|nil)|nil @ default nil
---@param target? any @ default nil
function FileLoader:LoadWWWText(mono, url, file, completeCallBack, target) end

---A loader whose archives unpack into unCompressPath (empty: beside the archive).
---@param unCompressPath? string @ default ""
---@return FileLoader
function FileLoader.New(unCompressPath) end

---Unpacks an archive into unZipDir (empty: the loader's folder) and reports stage 2 to the last success callback.
---@param zipFilePath string
---@param unZipDir? string @ default ""
function FileLoader:UnZip(zipFilePath, unZipDir) end

---Copies an archive into unZipPath, unpacks it there and reports result 1, or 2 with a message.
---@param zipFileName string
---@param zipFilePath string
---@param unZipPath? string @ default ""
---@param callback? fun(target: any, result: integer, message: string|nil)|nil @ default nil
---@param target? any @ default nil
---@param needDelete? boolean @ default true
function FileLoader:UnZipResource(zipFileName, zipFilePath, unZipPath, callback, target, needDelete) end

---@class FileLoaderManager
---@field mono engine.Component|nil @ The component whose frame tasks run the downloads (nil: the boot driver).
FileLoaderManager = {}

---Downloads url as file below the local folder with a new loader; the progress callback is never called.
---@param url string
---@param file string
---@param successCallBack? fun(one: integer, target: any, stage: integer, bytes: integer|nil)|nil @ default nil
---@param target? any @ default nil
---@param failCallBack? fun(one: integer, target: any, error: string)|nil @ default nil
---@param progressCallBack? fun(one: integer, target: any, percent: integer)|nil @ default nil
---@param loadType? integer @ default 0
function FileLoaderManager:DownloadFile(url, file, successCallBack, target, failCallBack, progressCallBack, loadType) end

---Fetches url as text with a new loader.
---@param url string
---@param completeCallBack? fun(one: integer, target: any, text: string|nil)|nil @ default nil
---@param target? any @ default nil
function FileLoaderManager:LoadWWWText(url, completeCallBack, target) end

---A manager that downloads into the folder path.
---@param path string
---@return FileLoaderManager
function FileLoaderManager.New(path) end

---Sets the folder downloads go into.
---@param path string
function FileLoaderManager:SetLocalPath(path) end

---Sets the folder archives unpack into.
---@param path string
function FileLoaderManager:SetUnCompressPath(path) end

---Unpacks an archive with a new loader, as FileLoader.UnZipResource.
---@param fileName string
---@param zipFilePath string
---@param unZipPath? string @ default ""
---@param callback? fun(target: any, result: integer, message: string|nil)|nil @ default nil
---@param target? any @ default nil
---@param needDelete? boolean @ default true
function FileLoaderManager:UnZipResource(fileName, zipFilePath, unZipPath, callback, target, needDelete) end

---@class ScreenShot
---@field bc engine.Shader|nil @ static: The shader of the colour-blend pass.
---@field gb engine.Shader|nil @ static: The shader of the four blur passes.
---@field sp engine.Shader|nil @ static: The shader of the enlarging pass.
ScreenShot = {}

---Renders camera into a new blurred target tinted by blendColor, which the caller owns; nil when the effect cannot run.
---@param camera engine.Camera|nil
---@param blendColor engine.Color
---@param spreadRange? number @ default 3.0
---@return engine.RenderTarget|nil
function ScreenShot.GenerateBlurBlendColorScreenShot(camera, blendColor, spreadRange) end

---An instance of a class of static members.
---@return ScreenShot
function ScreenShot.New() end

---Sets the three shaders bc, gb and sp.
---@param shader1 engine.Shader|nil
---@param shader2 engine.Shader|nil
---@param shader3 engine.Shader|nil
function ScreenShot.setup(shader1, shader2, shader3) end

---@class SceneLightMgr : engine.Component
---@field _Ambient engine.Color @ Ambient light colour.
---@field _AmbientIntensity number @ Ambient light strength.
---@field _CharDiffuse engine.Color @ Diffuse light colour on characters.
---@field _CharDiffuseIntensity number @ Diffuse light strength on characters.
---@field _CharSpecular engine.Color @ Specular light colour on characters.
---@field _CharSpecularIntensity number @ Specular light strength on characters.
---@field _ObjDiffuse engine.Color @ Diffuse light colour on scene objects.
---@field _ObjDiffuseIntensity number @ Diffuse light strength on scene objects.
---@field _ObjSpecular engine.Color @ Specular light colour on scene objects.
---@field _ObjSpecularIntensity number @ Specular light strength on scene objects.
---@field _HarmoneyColor engine.Color @ The tint every shader applies.
---@field _FogEnable boolean @ Fog is drawn.
---@field _FogStart number @ Distance where the fog begins.
---@field _FogEnd number @ Distance where the fog is full.
---@field _FogIntensity number @ Strength of the fog.
---@field _FogColor1 engine.Color @ Fog colour at the vary centre.
---@field _FogColor2 engine.Color @ Fog colour a vary range away from the centre.
---@field _FogVaryCenter number @ Distance where the fog has its first colour.
---@field _FogVaryRange number @ Distance over which the fog turns to its second colour.
SceneLightMgr = {}

---@class engine.Vector2
---@field x number
---@field y number
---@field magnitude number @ read-only
engine.Vector2 = {}

---A 2D vector.
---@param x? number @ default 0.0
---@param y? number @ default 0.0
---@return engine.Vector2
function engine.Vector2.New(x, y) end

---@class engine.Vector3
---@field x number
---@field y number
---@field z number
---@field magnitude number @ read-only
engine.Vector3 = {}

---A 3D vector.
---@param x? number @ default 0.0
---@param y? number @ default 0.0
---@param z? number @ default 0.0
---@return engine.Vector3
function engine.Vector3.New(x, y, z) end

---@class engine.Color
---@field r number
---@field g number
---@field b number
---@field a number
engine.Color = {}

---A colour of floats from 0 to 1.
---@param r? number @ default 0.0
---@param g? number @ default 0.0
---@param b? number @ default 0.0
---@param a? number @ default 1.0
---@return engine.Color
function engine.Color.New(r, g, b, a) end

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

---Whether the point lies inside.
---@param point engine.Vector2
---@return boolean
function engine.Rect:Contains(point) end

---A rectangle from its lower-left corner and size.
---@param x? number @ default 0.0
---@param y? number @ default 0.0
---@param width? number @ default 0.0
---@param height? number @ default 0.0
---@return engine.Rect
function engine.Rect.New(x, y, width, height) end

---@class engine.SceneObject
---@field name string
---@field activeSelf boolean @ read-only
---@field activeInHierarchy boolean @ read-only
---@field transform engine.Transform|nil @ read-only
---@field childCount integer @ read-only
engine.SceneObject = {}

---Attaches a new component of a registered type and runs its creation step.
---@param type string
---@return engine.Component|nil
function engine.SceneObject:AddComponent(type) end

---Destroys the object and its children at the end of the frame.
function engine.SceneObject:Destroy() end

---The active scene object of that name (or slash path), or nil.
---@param name string
---@return engine.SceneObject|nil
function engine.SceneObject.Find(name) end

---The child at a 0-based index, or nil.
---@param index integer
---@return engine.SceneObject|nil
function engine.SceneObject:GetChild(index) end

---The object's component of that type (or a subclass of it), or nil.
---@param type string
---@return engine.Component|nil
function engine.SceneObject:GetComponent(type) end

---A new scene object at the root of the scene.
---@param name string
---@return engine.SceneObject
function engine.SceneObject.New(name) end

---Turns the object (and its children) on or off.
---@param value boolean
function engine.SceneObject:SetActive(value) end

---@class engine.Component
---@field sceneObject engine.SceneObject|nil @ read-only: The scene object it is attached to.
---@field transform engine.Transform|nil @ read-only: Its scene object's transform.
---@field name string @ read-only: Its scene object's name.
---@field enabled boolean @ A disabled component gets no frame calls.
engine.Component = {}

---Destroys the component at the end of the frame.
function engine.Component:Destroy() end

---@class engine.Transform : engine.Component
---@field parent engine.Transform|nil @ The parent's transform; nil at the root of the scene.
---@field childCount integer @ read-only: The number of children.
---@field localPosition engine.Vector3 @ Position relative to the parent.
---@field localScale engine.Vector3 @ Scale relative to the parent.
engine.Transform = {}

---A descendant's transform by slash path, or nil.
---@param path string
---@return engine.Transform|nil
function engine.Transform:Find(path) end

---The child's transform at a 0-based index, or nil.
---@param index integer
---@return engine.Transform|nil
function engine.Transform:GetChild(index) end

---Moves the object under parent (nil: to the root).
---@param parent engine.Transform|nil
function engine.Transform:SetParent(parent) end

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

---Writes a plain message to the engine's log.
---@param message string
function engine.Debug.Log(message) end

---Writes an error to the engine's log.
---@param message string
function engine.Debug.LogError(message) end

---Writes a warning to the engine's log.
---@param message string
function engine.Debug.LogWarning(message) end

---@class engine.Vector4
---@field x number
---@field y number
---@field z number
---@field w number
engine.Vector4 = {}

---A 4D vector.
---@param x? number @ default 0.0
---@param y? number @ default 0.0
---@param z? number @ default 0.0
---@param w? number @ default 0.0
---@return engine.Vector4
function engine.Vector4.New(x, y, z, w) end

---@class engine.Texture
---@field width integer @ read-only
---@field height integer @ read-only
---@field filterMode integer
---@field wrapMode integer
---@field released boolean @ read-only
engine.Texture = {}

---Fetches a picture (path or URL) and calls onLoaded with the texture, or nil and the error.
---@param url string
---@param onLoaded fun(texture: engine.Texture|nil, error: string|nil)|nil
function engine.Texture.Load(url, onLoaded) end

---Frees the texture's GPU memory now.
function engine.Texture:Release() end

---@class engine.RenderTarget : engine.Texture
---@field depth integer @ read-only
---@field temporary boolean @ read-only
engine.RenderTarget = {}

---Marks the contents as not needed any more.
function engine.RenderTarget:DiscardContents() end

---A render target from the pool of temporaries; give it back with ReleaseTemporary.
---@param width integer
---@param height integer
---@param depth? integer @ default 0
---@return engine.RenderTarget|nil
function engine.RenderTarget.GetTemporary(width, height, depth) end

---A new render target of that size and depth-buffer bits.
---@param width integer
---@param height integer
---@param depth? integer @ default 0
---@return engine.RenderTarget
function engine.RenderTarget.New(width, height, depth) end

---Gives a temporary back to the pool.
---@param target any
function engine.RenderTarget.ReleaseTemporary(target) end

---@class engine.Sprite
---@field texture engine.Texture|nil @ read-only
---@field rect engine.Rect @ read-only
---@field pivot engine.Vector2 @ read-only
---@field pixelsPerUnit number @ read-only
---@field width number @ read-only
---@field height number @ read-only
engine.Sprite = {}

---A package picture (below the resource root unless absolute) as a sprite, 100 pixels a unit.
---@param path string
---@return engine.Sprite|nil
---@overload fun(path: string, pixelsPerUnit: number): engine.Sprite|nil
function engine.Sprite.Load(path) end

---A sprite of a texture's region (whole texture), pivot (the middle) and pixels per unit.
---@param texture engine.Texture|nil
---@param rect? engine.Rect|nil @ default ...
---@param pivot? engine.Vector2|nil @ default ...
---@param pixelsPerUnit? number @ default 100.0
---@return engine.Sprite
function engine.Sprite.New(texture, rect, pivot, pixelsPerUnit) end

---@class engine.Shader
---@field name string @ read-only
---@field isSupported boolean @ read-only
engine.Shader = {}

---The shader registered under name, or nil.
---@param name string
---@return engine.Shader|nil
function engine.Shader.Find(name) end

---@class engine.Material
---@field shader engine.Shader|nil
engine.Material = {}

---A named colour.
---@param name string
---@return engine.Color
function engine.Material:GetColor(name) end

---A named float (0 when unset).
---@param name string
---@return number
function engine.Material:GetFloat(name) end

---A named texture, or nil.
---@param name string
---@return engine.Texture|nil
function engine.Material:GetTexture(name) end

---A named vector.
---@param name string
---@return engine.Vector4
function engine.Material:GetVector(name) end

---Whether a value of that name is set.
---@param name string
---@return boolean
function engine.Material:HasProperty(name) end

---A material of a shader.
---@param shader engine.Shader|nil
---@return engine.Material
---@overload fun(source: engine.Material|nil): engine.Material
function engine.Material.New(shader) end

---Sets a named colour.
---@param name string
---@param value engine.Color
function engine.Material:SetColor(name, value) end

---Sets a named float.
---@param name string
---@param value number
function engine.Material:SetFloat(name, value) end

---Sets a named texture.
---@param name string
---@param value engine.Texture|nil
function engine.Material:SetTexture(name, value) end

---Sets a named vector.
---@param name string
---@param value engine.Vector4
function engine.Material:SetVector(name, value) end

---@class engine.Graphics
---@field supportsRenderTargets boolean @ static read-only
---@field supportsImageEffects boolean @ static read-only
---@field drawCalls integer @ static read-only
engine.Graphics = {}

---Draws source through a material (none: a plain copy) into dest (nil: the screen).
---@param source engine.Texture
---@param dest engine.RenderTarget|nil
---@param material? engine.Material|nil @ default ...
function engine.Graphics.Blit(source, dest, material) end

---A global colour.
---@param name string
---@return engine.Color
function engine.Graphics.GetGlobalColor(name) end

---A global float.
---@param name string
---@return number
function engine.Graphics.GetGlobalFloat(name) end

---A global vector.
---@param name string
---@return engine.Vector4
function engine.Graphics.GetGlobalVector(name) end

---Sets a colour every shader can read by name.
---@param name string
---@param value engine.Color
function engine.Graphics.SetGlobalColor(name, value) end

---Sets a float every shader can read by name.
---@param name string
---@param value number
function engine.Graphics.SetGlobalFloat(name, value) end

---Sets a vector every shader can read by name.
---@param name string
---@param value engine.Vector4
function engine.Graphics.SetGlobalVector(name, value) end

---@class engine.Screen
---@field width integer @ static read-only
---@field height integer @ static read-only
engine.Screen = {}

---@class engine.Camera : engine.Component
---@field main engine.Camera|nil @ static read-only
---@field clearFlags integer @ What it clears before drawing (an engine.CameraClearFlags).
---@field backgroundColor engine.Color @ The colour a solid clear fills with.
---@field depth number @ Cameras draw in ascending depth.
---@field orthographic boolean @ Parallel projection instead of perspective.
---@field orthographicSize number @ Half the orthographic view's height, in units.
---@field fieldOfView number @ The perspective view's height, in degrees.
---@field nearClipPlane number @ The nearest distance drawn.
---@field farClipPlane number @ The farthest distance drawn.
---@field rect engine.Rect @ The part of the target it draws into, as fractions of the target.
---@field targetTexture engine.RenderTarget|nil @ The render target it draws into; nil: the screen.
---@field pixelWidth integer @ read-only: The width of its view in pixels.
---@field pixelHeight integer @ read-only: The height of its view in pixels.
---@field aspect number @ read-only: Its view's width over its height.
engine.Camera = {}

---Draws the camera's view now, inside the frame.
function engine.Camera:Render() end

---A screen point (z: the distance) in the world.
---@param position engine.Vector3
---@return engine.Vector3
function engine.Camera:ScreenToWorldPoint(position) end

---A world point in screen pixels (z: its distance).
---@param position engine.Vector3
---@return engine.Vector3
function engine.Camera:WorldToScreenPoint(position) end

---@class engine.SpriteRenderer : engine.Component
---@field sprite engine.Sprite|nil @ The picture it draws.
---@field color engine.Color @ The tint it draws with.
---@field flipX boolean @ Mirrored left to right.
---@field flipY boolean @ Mirrored top to bottom.
---@field sortingOrder integer @ Renderers draw in ascending order.
---@field material engine.Material|nil @ Its material; nil: the default sprite material.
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

---Whether the named key is held.
---@param name string
---@return boolean
function engine.Input.GetKey(name) end

---Whether the named key went down this frame.
---@param name string
---@return boolean
function engine.Input.GetKeyDown(name) end

---Whether the named key went up this frame.
---@param name string
---@return boolean
function engine.Input.GetKeyUp(name) end

---Whether the mouse button (0 left, 1 right, 2 middle) is held.
---@param button integer
---@return boolean
function engine.Input.GetMouseButton(button) end

---Whether the mouse button went down this frame.
---@param button integer
---@return boolean
function engine.Input.GetMouseButtonDown(button) end

---Whether the mouse button went up this frame.
---@param button integer
---@return boolean
function engine.Input.GetMouseButtonUp(button) end

---The touch at a 0-based index below touchCount.
---@param index integer
---@return engine.Touch
function engine.Input.GetTouch(index) end

---Presses or releases the named key in the next frame.
---@param name string
---@param down boolean
function engine.Input.InjectKey(name, down) end

---Presses or releases a mouse button in the next frame.
---@param button integer
---@param down boolean
function engine.Input.InjectMouseButton(button, down) end

---Moves the mouse to screen pixels in the next frame.
---@param x number
---@param y number
function engine.Input.InjectMouseMove(x, y) end

---A touch of a finger in a phase (an engine.TouchPhase) at screen pixels, in the next frame.
---@param fingerId number
---@param phase integer
---@param x number
---@param y number
function engine.Input.InjectTouch(fingerId, phase, x, y) end

---@class engine.Font
---@field default engine.Font|nil @ static read-only
---@field familyName string @ read-only
engine.Font = {}

---A font by family name or file.
---@param name string
---@return engine.Font|nil
function engine.Font.Load(name) end

---@class engine.RectTransform : engine.Transform
---@field localPosition engine.Vector3 @ Position relative to the parent's pivot.
---@field anchorMin engine.Vector2 @ Lower-left anchor, as a fraction of the parent's rectangle.
---@field anchorMax engine.Vector2 @ Upper-right anchor, as a fraction of the parent's rectangle.
---@field pivot engine.Vector2 @ The point it turns and scales about, as a fraction of its size.
---@field sizeDelta engine.Vector2 @ Its size less the distance between its anchors.
---@field anchoredPosition engine.Vector2 @ Position of its pivot relative to its anchors.
---@field anchoredPosition3D engine.Vector3 @ The anchored position with its depth.
---@field rect engine.Rect @ read-only: Its rectangle in its own space, read-only.
engine.RectTransform = {}

---A corner in world space: 0 lower left, 1 upper left, 2 upper right, 3 lower right.
---@param index integer
---@return engine.Vector3
function engine.RectTransform:GetWorldCorner(index) end

---Whether the screen point falls inside the rectangle.
---@param rect engine.RectTransform|nil
---@param screenPoint engine.Vector2
---@return boolean
function engine.RectTransform.RectangleContainsScreenPoint(rect, screenPoint) end

---The screen point in the rectangle's space, or nil when its plane is not hit.
---@param rect engine.RectTransform|nil
---@param screenPoint engine.Vector2
---@return engine.Vector2|nil
function engine.RectTransform.ScreenPointToLocalPointInRectangle(rect, screenPoint) end

---Sets the size along an axis (0 width, 1 height) keeping the anchors.
---@param axis integer
---@param size number
function engine.RectTransform:SetSizeWithCurrentAnchors(axis, size) end

---@class engine.Canvas : engine.Component
---@field renderMode integer @ Drawn over the screen or in a camera's view (an engine.RenderMode).
---@field worldCamera engine.Component|nil @ The camera whose view it is drawn in (files name the camera's object).
---@field planeDistance number @ Distance from the camera at which it is drawn.
---@field pixelPerfect boolean @ Text and pixel-adjusted points land on whole screen pixels.
---@field referencePixelsPerUnit number @ Sprite pixels per canvas unit at a scale factor of one.
---@field sortingOrder integer @ Canvases draw in ascending order and the pointer tries the highest first.
---@field scaleFactor number @ Screen pixels per canvas unit.
engine.Canvas = {}

---@class engine.CanvasScaler : engine.Component
---@field uiScaleMode integer @ How the canvas's scale follows the screen (an engine.ScaleMode).
---@field scaleFactor number @ The scale at a constant pixel size.
---@field referenceResolution engine.Vector2 @ The screen size the layout was made for.
---@field matchWidthOrHeight number @ 0 follows the width, 1 the height, between them a mix.
---@field referencePixelsPerUnit number @ Sprite pixels per canvas unit at a scale of one.
engine.CanvasScaler = {}

---@class engine.Graphic : engine.Component
---@field color engine.Color @ The tint its vertices carry.
---@field raycastTarget boolean @ The pointer can hit it.
---@field rectTransform engine.RectTransform|nil @ read-only: Its object's rectangle.
---@field canvas engine.Canvas|nil @ read-only: The canvas it is drawn on, or nil.
---@field material engine.Material|nil @ Its own material, else the default UI material; nil gives the default back.
---@field materialShaderName string @ read-only: The name of its material's shader.
engine.Graphic = {}

---Rebuilds what is dirty now.
function engine.Graphic:Rebuild() end

---Rebuilds layout, mesh and material before the next draw.
function engine.Graphic:SetAllDirty() end

---Lays the canvas out again before the next draw.
function engine.Graphic:SetLayoutDirty() end

---Takes up the material again before the next draw.
function engine.Graphic:SetMaterialDirty() end

---Rebuilds the mesh before the next draw.
function engine.Graphic:SetVerticesDirty() end

---@class engine.Image : engine.Graphic
---@field sprite engine.Sprite|nil @ The picture it shows; nil: a plain rectangle of its colour.
---@field type integer @ Stretched whole or in nine slices (an engine.ImageType).
---@field fillCenter boolean @ A sliced image draws its middle.
---@field preserveAspect boolean @ The picture keeps its proportions inside the rectangle.
---@field preferredWidth number @ read-only: The sprite's width in canvas units.
---@field preferredHeight number @ read-only: The sprite's height in canvas units.
engine.Image = {}

---Sets the slices' borders in sprite pixels.
---@param left number
---@param bottom number
---@param right number
---@param top number
function engine.Image:SetBorder(left, bottom, right, top) end

---Sizes the rectangle to the sprite's own size.
function engine.Image:SetNativeSize() end

---@class engine.Text : engine.Graphic
---@field text string @ The string shown.
---@field font any @ The font (files name it); the default one has Chinese glyphs.
---@field fontSize integer @ Size in pixels.
---@field fontStyle integer @ Bold and italic (an engine.FontStyle).
---@field lineSpacing number @ Line pitch as a multiple of the font's.
---@field richText boolean @ Colour, size and quad tags are read as markup.
---@field alignment integer @ Where the lines sit in the rectangle (an engine.Alignment).
---@field horizontalOverflow integer @ Lines wrap at the width or run on (an engine.HorizontalOverflow).
---@field verticalOverflow integer @ Lines below the rectangle are cut or shown (an engine.VerticalOverflow).
---@field bestFit boolean @ The size shrinks or grows to fill the rectangle.
---@field bestFitMinSize integer @ The smallest size best fit takes.
---@field bestFitMaxSize integer @ The largest size best fit takes.
---@field pixelsPerUnit number @ read-only: Layout pixels per canvas unit: the canvas's scale factor.
---@field preferredWidth number @ read-only: Its widest line unwrapped, in canvas units.
---@field preferredHeight number @ read-only: Its height wrapped at the rectangle's width, in canvas units.
engine.Text = {}

---@class engine.Mask : engine.Component
engine.Mask = {}

---@class engine.LayoutElement : engine.Component
---@field ignoreLayout boolean @ Left out when its parent group lays out.
---@field minWidth number @ Width it never goes below (negative: not stated).
---@field minHeight number @ Height it never goes below (negative: not stated).
---@field preferredWidth number @ Width it asks for when there is room (negative: not stated).
---@field preferredHeight number @ Height it asks for when there is room (negative: not stated).
---@field flexibleWidth number @ Its share of the extra width (negative: not stated).
---@field flexibleHeight number @ Its share of the extra height (negative: not stated).
---@field layoutPriority integer @ Among the object's layout sources, the highest priority that states a value wins.
engine.LayoutElement = {}

---@class engine.HorizontalLayoutGroup : engine.Component
---@field spacing number @ Room between two neighbouring children.
---@field childForceExpandWidth boolean @ Children share the extra width even when they are not flexible.
---@field childForceExpandHeight boolean @ Children share the extra height even when they are not flexible.
---@field childControlWidth boolean @ The group sets its children's widths.
---@field childControlHeight boolean @ The group sets its children's heights.
---@field childAlignment integer @ Where the children gather when they do not fill the group (an engine.Alignment).
engine.HorizontalLayoutGroup = {}

---Sets the room left inside the edges.
---@param left integer
---@param right integer
---@param top integer
---@param bottom integer
function engine.HorizontalLayoutGroup:SetPadding(left, right, top, bottom) end

---@class engine.VerticalLayoutGroup : engine.Component
---@field spacing number @ Room between two neighbouring children.
---@field childForceExpandWidth boolean @ Children share the extra width even when they are not flexible.
---@field childForceExpandHeight boolean @ Children share the extra height even when they are not flexible.
---@field childControlWidth boolean @ The group sets its children's widths.
---@field childControlHeight boolean @ The group sets its children's heights.
---@field childAlignment integer @ Where the children gather when they do not fill the group (an engine.Alignment).
engine.VerticalLayoutGroup = {}

---Sets the room left inside the edges.
---@param left integer
---@param right integer
---@param top integer
---@param bottom integer
function engine.VerticalLayoutGroup:SetPadding(left, right, top, bottom) end

---@class engine.GridLayoutGroup : engine.Component
---@field cellSize engine.Vector2 @ The size of every cell.
---@field spacing engine.Vector2 @ Room between cells, across and down.
---@field startCorner integer @ The corner the first cell sits in (an engine.GridCorner).
---@field startAxis integer @ The direction cells are filled in first (an engine.GridAxis).
---@field constraint integer @ Whether the columns or rows are counted (an engine.GridConstraint).
---@field constraintCount integer @ The number of columns or rows the constraint fixes.
---@field childAlignment integer @ Where the children gather when they do not fill the group (an engine.Alignment).
engine.GridLayoutGroup = {}

---Sets the room left inside the edges.
---@param left integer
---@param right integer
---@param top integer
---@param bottom integer
function engine.GridLayoutGroup:SetPadding(left, right, top, bottom) end

---@class engine.ContentSizeFitter : engine.Component
---@field horizontalFit integer @ How the width follows the content (an engine.FitMode).
---@field verticalFit integer @ How the height follows the content (an engine.FitMode).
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

---A pointer event for scripts to send.
---@return engine.PointerEvent
function engine.PointerEvent.New() end

---@class engine.ExecuteEvents
engine.ExecuteEvents = {}

---Sends the event to the object's handlers of a kind ("PointerClick", "Drag", ...); whether one took it.
---@param target engine.SceneObject|nil
---@param eventData engine.PointerEvent|nil
---@param kind string
---@return boolean
function engine.ExecuteEvents.Execute(target, eventData, kind) end

---Sends the event to the nearest handler of a kind at or above the object; the object that took it, or nil.
---@param root engine.SceneObject|nil
---@param eventData engine.PointerEvent|nil
---@param kind string
---@return engine.SceneObject|nil
function engine.ExecuteEvents.ExecuteHierarchy(root, eventData, kind) end

---The nearest object at or above o with a handler of a kind, or nil.
---@param o engine.SceneObject|nil
---@param kind string
---@return engine.SceneObject|nil
function engine.ExecuteEvents.GetEventHandler(o, kind) end

---@class engine.EventSystem : engine.Component
---@field current engine.EventSystem|nil @ static read-only
---@field pixelDragThreshold integer @ Pixels the pointer moves from its press before a drag begins.
---@field multiClickTime number @ Seconds within which a second click counts as the same series.
engine.EventSystem = {}

---Whether the mouse is over an object that takes the pointer.
---@return boolean
---@overload fun(self: engine.EventSystem, pointerId: integer): boolean
function engine.EventSystem:IsPointerOverObject() end

---The topmost object that takes the pointer at a screen point, or nil.
---@param screenPoint engine.Vector2
---@return engine.SceneObject|nil
function engine.EventSystem.RaycastObject(screenPoint) end

---@class engine.ScrollView : engine.Component
---@field content engine.RectTransform|nil @ The rectangle that moves (files give its path below the scroll view).
---@field viewport engine.RectTransform|nil @ The rectangle it is seen through; nil: the scroll view's own (files give its path).
---@field horizontal boolean @ The content moves sideways.
---@field vertical boolean @ The content moves up and down.
---@field movementType integer @ What happens at the content's edges (an engine.MovementType).
---@field elasticity number @ Seconds an elastic content takes to spring back.
---@field inertia boolean @ Released content glides on.
---@field decelerationRate number @ The share of its speed gliding content keeps each second.
---@field scrollSensitivity number @ Content units per step of the scroll wheel.
---@field velocity engine.Vector2 @ The content's speed, in units a second.
---@field normalizedPosition engine.Vector2 @ The scroll position from (0, 0) lower left to (1, 1) upper right.
---@field horizontalNormalizedPosition number @ The horizontal scroll position, 0 left to 1 right.
---@field verticalNormalizedPosition number @ The vertical scroll position, 0 bottom to 1 top.
engine.ScrollView = {}

---Adds a listener of the normalized position.
---@param listener fun(position: engine.Vector2)|nil
function engine.ScrollView:AddValueChanged(listener) end

---Removes every listener of the normalized position.
function engine.ScrollView:RemoveAllValueChanged() end

---Stops a gliding content.
function engine.ScrollView:StopMovement() end

---@class engine.Templates
engine.Templates = {}

---An object below root by slash path, or nil.
---@param root engine.SceneObject|nil
---@param path string
---@return engine.SceneObject|nil
function engine.Templates.Find(root, path) end

---A template by resource path, made under parent.
---@param path string
---@param parent engine.SceneObject|nil
---@return engine.SceneObject|nil
---@overload fun(path: string): engine.SceneObject|nil
function engine.Templates.Instantiate(path, parent) end

---@class Ambrel.Util
---@field DataPath string @ static read-only: The data directory, ending with "/" (one per version on a phone).
---@field NetAvailable boolean @ static read-only: The device reaches a network.
---@field IsWifi boolean @ static read-only: The device reaches a local network (Wi-Fi or cable), not a carrier's.
Ambrel.Util = {}

---Appends a directory to the resource search list.
---@param path string
function Ambrel.Util.AddResSearchPath(path) end

---The packaged asset directory as a path or URL prefix, ending with "/".
---@return string
function Ambrel.Util.AppContentPath() end

---Always true.
---@return boolean
function Ambrel.Util.CheckEnvironment() end

---The editor's check of the packaged folder: 0, -1 or -2.
---@return integer
function Ambrel.Util.CheckRuntimeFile() end

---The descendant of go at the slash path subnode, or nil.
---@param go engine.SceneObject|nil
---@param subnode string
---@return engine.SceneObject|nil
---@overload fun(go: engine.Transform|nil, subnode: string): engine.SceneObject|nil
function Ambrel.Util.Child(go, subnode) end

---Destroys go's direct children, last first.
---@param go engine.Transform|nil
---@overload fun(go: engine.SceneObject|nil)
function Ambrel.Util.ClearChild(go) end

---o as a float rounded to 2 decimals.
---@param o any
---@return number
function Ambrel.Util.Float(o) end

---A file's whole content as text.
---@param path string
---@return string
function Ambrel.Util.GetFileText(path) end

---A URL prefix for the packaged or data files, ending with "/".
---@return string
function Ambrel.Util.GetRelativePath() end

---The first existing file among the search directories, else a packaged path.
---@param path string
---@return string
function Ambrel.Util.GetResSearchPath(path) end

---Milliseconds since 1970-01-01 00:00:00 UTC.
---@return integer
function Ambrel.Util.GetTime() end

---o as a 32-bit integer: nil is 0, a number rounds half to even, a numeric text is parsed.
---@param o any
---@return integer
function Ambrel.Util.Int(o) end

---Logs str at the info level.
---@param str string
function Ambrel.Util.Log(str) end

---Logs str as an error.
---@param str string
function Ambrel.Util.LogError(str) end

---Logs str as a warning.
---@param str string
function Ambrel.Util.LogWarning(str) end

---o as a 64-bit integer, as Int.
---@param o any
---@return integer
function Ambrel.Util.Long(o) end

---An instance of a class of static members.
---@return Ambrel.Util
function Ambrel.Util.New() end

---The object at the slash path subnode from go's parent, or nil.
---@param go engine.SceneObject|nil
---@param subnode string
---@return engine.SceneObject|nil
---@overload fun(go: engine.Transform|nil, subnode: string): engine.SceneObject|nil
function Ambrel.Util.Peer(go, subnode) end

---A pseudo-random number with min <= r <= max.
---@param min number
---@param max number
---@return number
function Ambrel.Util.Random(min, max) end

---The part of uid after its last "_" (uid itself without one).
---@param uid string
---@return string
function Ambrel.Util.Uid(uid) end

---MD5 of the text's bytes, in lower-case hexadecimal.
---@param source string
---@return string
function Ambrel.Util.md5(source) end

---MD5 of a file's content, in lower-case hexadecimal.
---@param file string
---@return string
function Ambrel.Util.md5file(file) end

---@class Ambrel.AppConst
---@field AppName string @ static read-only: The application's name.
---@field LuaTempDir string @ static read-only: The folder of temporary scripts.
---@field ExtName string @ static read-only: The asset bundles' file ending.
---@field AssetDir string @ static read-only: The packaged asset folder's name.
---@field FrameworkRoot string @ static read-only: The framework's root folder.
---@field Version string @ static: The application version, from the native layer at start-up.
---@field FrameworkPath string @ static: The framework's path.
---@field PcLuaPath string @ static: The desktop's script folder.
---@field PcResPath string @ static: The desktop's resource folder.
---@field DebugMode number @ constant 0
---@field GameFrameRate number @ constant 30
---@field LuaBundleMode number @ constant 0
---@field LuaByteMode number @ constant 0
---@field PlayerMode number @ constant 3
Ambrel.AppConst = {}

---An instance of a class of constants.
---@return Ambrel.AppConst
function Ambrel.AppConst.New() end

---@class Ambrel.Update
---@field InstalledVersion string @ read-only: The release the game runs on (the package's own version before any).
---@field CurrentDir string @ read-only: The folder of the current release's files, or empty for the package's.
---@field LastFailure string @ read-only: Why the last check, apply or start failed; empty when none did.
---@field RolledBackFrom string @ read-only: The release whose first start failed and was undone at this start, or empty.
---@field AvailableVersion string @ read-only: The version the last successful check offers, or empty.
---@field Busy boolean @ read-only: A check or an apply is running.
---@field mono engine.Component|nil @ The component whose frame tasks run the downloads (default: the boot driver's).
---@field Parallel integer @ Files downloaded at once (default 4, at least 1).
---@field Attempts integer @ Tries per file before the update fails (default 5, at least 1).
---@field Backoff number @ Seconds before the first retry, doubled each retry (default 0.5).
---@field BackoffCap number @ The longest wait between retries in seconds (default 8).
---@field ConnectTimeout number @ Seconds a connection may take (default 15).
---@field StallTimeout number @ Seconds without a byte after which a transfer fails (default 30).
---@field LowSpeedBytes number @ Fewer bytes than this within LowSpeedWindow fail a transfer (0: no limit).
---@field LowSpeedWindow number @ The window of the low-speed limit in seconds.
---@field Deadline number @ Seconds one file's transfer may take in all (0: no deadline).
Ambrel.Update = {}

---Trusts an Ed25519 public key (base64) under its id; a manifest names the key it is signed with.
---@param id string
---@param publicKey string
function Ambrel.Update:AddKey(id, publicKey) end

---Downloads the checked release and switches to it once every file is in and verified; done's text is the new version or why it failed.
---@param progress fun(doneBytes: number, totalBytes: number, file: string)|nil
---@param done fun(ok: boolean, text: string)|nil
function Ambrel.Update:Apply(progress, done) end

---Once per start, before the game's scripts load: picks the current release and undoes one whose first start failed.
function Ambrel.Update:Boot() end

---Fetches and verifies the signed manifest at url; done's status is "available", "uptodate", "refused" or "failed".
---@param url string
---@param done fun(status: string, text: string)|nil
function Ambrel.Update:Check(url, done) end

---The game started well on the current release: it is kept, the one before it may go.
function Ambrel.Update:Confirm() end

---Updates kept below root for a package of baseVersion.
---@param root string
---@param baseVersion string
---@return Ambrel.Update
function Ambrel.Update.New(root, baseVersion) end

---@class Ambrel.LuaManager : engine.Component
---@field instance Ambrel.LuaManager|nil @ static: The live script host.
Ambrel.LuaManager = {}

---Calls a global function with the elements of args; its results, or nil when it is missing or returns nothing.
---@param funcName string
---@param args any[]
---@return any[]|nil
function Ambrel.LuaManager:CallFunction(funcName, args) end

---Stops the frame pump and closes the state.
function Ambrel.LuaManager:Close() end

---Runs a script file found through the search list.
---@param filename string
function Ambrel.LuaManager:DoFile(filename) end

---Sets the search list, runs Game.lua and its Start, and starts the frame pump.
function Ambrel.LuaManager:InitStart() end

---Runs a text as a chunk.
---@param luStr string
function Ambrel.LuaManager:LuaDoString(luStr) end

---Runs a full garbage collection.
function Ambrel.LuaManager:LuaGC() end

---@class Ambrel.Profile
Ambrel.Profile = {}

---Opens a zone of the frame trace on the running thread (free when no trace or statistics listen).
---@param name string
function Ambrel.Profile.Begin(name) end

---Closes the innermost zone opened by Begin.
function Ambrel.Profile.End() end

---@class Ambrel.SDKManager : engine.Component
Ambrel.SDKManager = {}

---Hands a callback text to the script function callToLumo.
---@param data string
function Ambrel.SDKManager:callToLumo(data) end

---Turns the bridge's own log lines on or off.
---@param enable boolean
function Ambrel.SDKManager:showLogEnable(enable) end

---Calls the native SDK layer with a code and a text; its answer.
---@param code integer
---@param data? string @ default ""
---@return string|nil
function Ambrel.SDKManager:ucall(code, data) end

---@class Korvane.socket.SocketNative
---@field receivePackTime integer @ Tick count (ms) of the last sign of life from the server.
---@field ip string @ The host of the last connect.
---@field port integer @ The port of the last connect.
---@field isUseDns boolean @ The host is looked up first, and the socket takes its address family.
---@field maxBachNum integer @ The most packets one pump delivers.
---@field closeTimeOut integer @ Milliseconds of silence after which the pump closes the connection.
---@field maxSendBytes integer @ The most bytes that may wait to be sent before the connection is closed.
---@field maxReceiveBytes integer @ Bytes of undelivered packets above which the receive thread waits.
---@field isConnect boolean @ read-only: The socket is connected.
Korvane.socket.SocketNative = {}

---A connection, not yet connected.
---@return Korvane.socket.SocketNative
function Korvane.socket.SocketNative.New() end

---Forgets both listeners.
function Korvane.socket.SocketNative:clearListeners() end

---Closes the connection and tells the status listener.
function Korvane.socket.SocketNative:close() end

---Starts connecting to ip and port; returns at once (success is told by the packet pump).
---@param ip string
---@param port integer
function Korvane.socket.SocketNative:connect(ip, port) end

---The packet pump: tells connection success and the silence time-out, and hands at most maxBachNum packets to the packet listener.
function Korvane.socket.SocketNative:handlerRecivePack() end

---Puts the 2-byte length in front of data and sends it; returns at once.
---@param data bytes|nil
function Korvane.socket.SocketNative:send(data) end

---Replaces the packet listener, called with each packet's body.
---@param listener fun(body: engine.Bytes)|nil
function Korvane.socket.SocketNative:setRecivePackListener(listener) end

---Replaces the status listener (1 success, 2 failed, 3 linking, 4 closed).
---@param listener fun(status: integer)|nil
function Korvane.socket.SocketNative:setStatusListener(listener) end

---Starts the receive thread of a connected socket.
function Korvane.socket.SocketNative:startReceive() end

---Stops the receive thread.
function Korvane.socket.SocketNative:stopReceive() end

---@class Korvane.socket.ByteArray
Korvane.socket.ByteArray = {}

---An empty array.
---@return Korvane.socket.ByteArray
function Korvane.socket.ByteArray.New() end

---The number of bytes held.
---@return integer
function Korvane.socket.ByteArray:getLength() end

---The cursor.
---@return integer
function Korvane.socket.ByteArray:getPosition() end

---A copy of the bytes held, for send.
---@return bytes
function Korvane.socket.ByteArray:getSendBytes() end

---Empties the array.
function Korvane.socket.ByteArray:init() end

---Writes data from startPosition on at the cursor, then moves the cursor to 0.
---@param data bytes|nil
---@param startPosition? integer @ default 0
function Korvane.socket.ByteArray:loadBytes(data, startPosition) end

---Moves the cursor to 0, keeping the bytes.
function Korvane.socket.ByteArray:reSet() end

---Reads a byte as a boolean.
---@return boolean
function Korvane.socket.ByteArray:readBoolean() end

---Reads a signed byte.
---@return integer
function Korvane.socket.ByteArray:readByte() end

---Reads a signed 32-bit little-endian integer.
---@return integer
function Korvane.socket.ByteArray:readInt() end

---Reads a text after its 32-bit length.
---@return string
function Korvane.socket.ByteArray:readIntString() end

---Reads a signed 64-bit little-endian integer as a number.
---@return number
function Korvane.socket.ByteArray:readNumber() end

---Reads a signed 16-bit little-endian integer.
---@return integer
function Korvane.socket.ByteArray:readShort() end

---Reads a text after its 16-bit length.
---@return string
function Korvane.socket.ByteArray:readString() end

---Reads an unsigned byte.
---@return integer
function Korvane.socket.ByteArray:readUByte() end

---Reads an unsigned 32-bit little-endian integer.
---@return integer
function Korvane.socket.ByteArray:readUInt() end

---Reads an unsigned 16-bit little-endian integer.
---@return integer
function Korvane.socket.ByteArray:readUShort() end

---Moves the cursor; past the end is allowed, negative is an error.
---@param v integer
function Korvane.socket.ByteArray:setPosition(v) end

---Writes 1 or 0.
---@param value boolean
function Korvane.socket.ByteArray:writeBoolean(value) end

---Writes a byte (-128 to 255).
---@param value integer
function Korvane.socket.ByteArray:writeByte(value) end

---Writes a 32-bit little-endian integer (signed or unsigned range).
---@param value integer
function Korvane.socket.ByteArray:writeInt(value) end

---Writes a number truncated to a 64-bit little-endian integer.
---@param value number
function Korvane.socket.ByteArray:writeNumber(value) end

---Writes a 16-bit little-endian integer (-32768 to 65535).
---@param value integer
function Korvane.socket.ByteArray:writeShort(value) end

---Writes a text after its 16-bit length; nil writes nothing.
---@param value string|nil
function Korvane.socket.ByteArray:writeString(value) end

---@class Korvane.encrypt.Encrypt
Korvane.encrypt.Encrypt = {}

---Whether data carries the marker.
---@param data bytes|nil
---@return boolean
function Korvane.encrypt.Encrypt:CheckNeedEncryptRes(data) end

---The restored payload of data that carries the marker, else data itself.
---@param data bytes|nil
---@return nil|bytes|bytes
function Korvane.encrypt.Encrypt:EncryptRes(data) end

---A scrambler with no marker.
---@return Korvane.encrypt.Encrypt
function Korvane.encrypt.Encrypt.New() end

---Sets the marker from a name, replacing any earlier one.
---@param name string|nil
function Korvane.encrypt.Encrypt:SetEncryptResKey(name) end

---@class Korvane.ui.UIData : engine.Component
---@field type string @ A kind the scripts give the object.
---@field param string @ A value the scripts give the object.
Korvane.ui.UIData = {}

---@class Korvane.ui.UIButton : Korvane.ui.UIImage
---@field onPointerClick function|nil @ Called with the pointer event on a click (and on each repeat).
---@field onPointerDown function|nil @ Called with the pointer event when pressed.
---@field onPointerUp function|nil @ Called with the pointer event when released.
---@field Enabled boolean @ A disabled button is grey and ignores the pointer.
---@field ClickScale boolean @ The button shrinks a little while pressed.
---@field EnableContinuousClick boolean @ write-only: Holding the button down repeats its click.
---@field StartTriggerTime number @ write-only: Seconds held before the first repeated click.
---@field TriggerInterval number @ write-only: Seconds between repeated clicks.
---@field playAudioFunc function|nil @ static: A slot for the click sound that scripts set and read; the button never calls it.
Korvane.ui.UIButton = {}

---Handles a click as the pointer would.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIButton:OnPointerClick(eventData) end

---Handles a press as the pointer would.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIButton:OnPointerDown(eventData) end

---Handles a release as the pointer would.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIButton:OnPointerUp(eventData) end

---Takes the present local position as the one the button rests at.
function Korvane.ui.UIButton:UpdateOriginalPosition() end

---@class Korvane.ui.UIText : engine.Text
---@field onLinkClick any @ The event told the 1-based number of a clicked link.
---@field IsLinkText boolean @ The text's link markup is read and its links are clickable.
---@field preferredHeight number @ read-only: Its height wrapped at the rectangle's width, in canvas units.
---@field preferredWidth number @ read-only: Its widest line unwrapped, in canvas units.
Korvane.ui.UIText = {}

---The text as drawn, its link markup replaced.
---@return string
function Korvane.ui.UIText:GetOutputText() end

---Handles a click as the pointer would: a link hit tells onLinkClick.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIText:OnPointerClick(eventData) end

---@class Korvane.ui.UIImage : engine.Image
---@field GreyShader engine.Shader|nil @ static: The shader of grey images.
---@field GreyETCShader engine.Shader|nil @ static: The shader of grey images whose alpha is a second texture.
Korvane.ui.UIImage = {}

---Draws the image grey (through the grey shader) or in colour.
---@param value boolean
function Korvane.ui.UIImage:SetGrey(value) end

---@class Korvane.ui.UIScrollContent : engine.Component
---@field onSizeChange Korvane.ui.UIEvent|nil @ The event told when the content's size changes.
---@field onPositionChange function|nil @ Called with no arguments when the content moves.
Korvane.ui.UIScrollContent = {}

---@class Korvane.ui.UIScrollView : engine.Component
Korvane.ui.UIScrollView = {}

---@class Korvane.ui.LinkClickEvent
Korvane.ui.LinkClickEvent = {}

---Adds a listener, called at each Invoke.
---@param listener fun(link: integer)|nil
function Korvane.ui.LinkClickEvent:AddListener(listener) end

---Calls every listener with the value.
---@param link integer
function Korvane.ui.LinkClickEvent:Invoke(link) end

---An event with no listeners.
---@return Korvane.ui.LinkClickEvent
function Korvane.ui.LinkClickEvent.New() end

---Removes every listener.
function Korvane.ui.LinkClickEvent:RemoveAllListeners() end

---Removes every listener made from that function.
---@param listener fun(link: integer)|nil
function Korvane.ui.LinkClickEvent:RemoveListener(listener) end

---@class Korvane.ui.UIProgressBar : Korvane.ui.UIImage
Korvane.ui.UIProgressBar = {}

---Sets the number of frames an animated change takes.
---@param frame integer
function Korvane.ui.UIProgressBar:SetMotionSpeed(frame) end

---Sets the full bar's size.
---@param x number
---@param y number
function Korvane.ui.UIProgressBar:SetSize(x, y) end

---Shows current of total, at once or moving there (upward through the full bar in add mode).
---@param current number
---@param total number
---@param needMotion? boolean @ default false
---@param isMotionAdd? boolean @ default true
function Korvane.ui.UIProgressBar:SetValue(current, total, needMotion, isMotionAdd) end

---Stops the animation.
function Korvane.ui.UIProgressBar:dispose() end

---@class Korvane.ui.UIHotArea : engine.Graphic
---@field onPointerClick function|nil @ Called with the pointer event on a click.
---@field onPointerDown function|nil @ Called with the pointer event when pressed.
---@field onPointerUp function|nil @ Called with the pointer event when released.
Korvane.ui.UIHotArea = {}

---Calls onPointerClick with the event.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIHotArea:OnPointerClick(eventData) end

---Calls onPointerDown with the event.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIHotArea:OnPointerDown(eventData) end

---Calls onPointerUp with the event.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIHotArea:OnPointerUp(eventData) end

---Does nothing: it draws nothing.
function Korvane.ui.UIHotArea:SetAllDirty() end

---Does nothing: it draws nothing.
function Korvane.ui.UIHotArea:SetLayoutDirty() end

---Does nothing: it draws nothing.
function Korvane.ui.UIHotArea:SetMaterialDirty() end

---Does nothing: it draws nothing.
function Korvane.ui.UIHotArea:SetVerticesDirty() end

---@class Korvane.ui.UIHotArea2 : engine.Graphic
---@field onPointerClick function|nil @ Called with the pointer event on a click.
---@field onPointerDown function|nil @ Called with the pointer event when pressed.
---@field onPointerUp function|nil @ Called with the pointer event when released.
---@field onBeginDrag function|nil @ Called with the pointer event when a drag begins.
---@field onDrag function|nil @ Called with the pointer event as the drag moves.
---@field onEndDrag function|nil @ Called with the pointer event when the drag ends.
Korvane.ui.UIHotArea2 = {}

---Calls onBeginDrag with the event.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIHotArea2:OnBeginDrag(eventData) end

---Calls onDrag with the event.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIHotArea2:OnDrag(eventData) end

---Calls onEndDrag with the event.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIHotArea2:OnEndDrag(eventData) end

---Calls onPointerClick with the event.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIHotArea2:OnPointerClick(eventData) end

---Calls onPointerDown with the event.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIHotArea2:OnPointerDown(eventData) end

---Calls onPointerUp with the event.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.UIHotArea2:OnPointerUp(eventData) end

---Does nothing: it draws nothing.
function Korvane.ui.UIHotArea2:SetAllDirty() end

---Does nothing: it draws nothing.
function Korvane.ui.UIHotArea2:SetLayoutDirty() end

---Does nothing: it draws nothing.
function Korvane.ui.UIHotArea2:SetMaterialDirty() end

---Does nothing: it draws nothing.
function Korvane.ui.UIHotArea2:SetVerticesDirty() end

---@class Korvane.ui.LinkImageText : engine.Text
---@field m_positionList any[] @ Where each drawn picture goes, in text order (engine.Vector2, local coordinates).
---@field funLoadSprite function|nil @ A slot for the scripts' picture loader; the widget never calls it.
---@field textHeight integer @ A slot the scripts set and read; the widget never uses it.
---@field onLinkClick any @ The event told the 1-based number of a clicked link, or -1 for none.
---@field preferredHeight number @ read-only: Its height wrapped at the rectangle's width, in canvas units.
---@field preferredWidth number @ read-only: Its widest line unwrapped, in canvas units.
Korvane.ui.LinkImageText = {}

---Handles a click as the pointer would: onLinkClick is told the link hit, or -1.
---@param eventData engine.PointerEvent|nil
function Korvane.ui.LinkImageText:OnPointerClick(eventData) end

---Rebuilds the mesh, the output text, the links and the pictures' places.
function Korvane.ui.LinkImageText:SetVerticesDirty() end

---@class Korvane.ui.HrefClickEvent
Korvane.ui.HrefClickEvent = {}

---Adds a listener, called at each Invoke.
---@param listener fun(link: integer)|nil
function Korvane.ui.HrefClickEvent:AddListener(listener) end

---Calls every listener with the value.
---@param link integer
function Korvane.ui.HrefClickEvent:Invoke(link) end

---An event with no listeners.
---@return Korvane.ui.HrefClickEvent
function Korvane.ui.HrefClickEvent.New() end

---Removes every listener.
function Korvane.ui.HrefClickEvent:RemoveAllListeners() end

---Removes every listener made from that function.
---@param listener fun(link: integer)|nil
function Korvane.ui.HrefClickEvent:RemoveListener(listener) end

---@class Korvane.ui.UIEvent
Korvane.ui.UIEvent = {}

---Adds a listener, called at each Invoke.
---@param listener fun()|nil
function Korvane.ui.UIEvent:AddListener(listener) end

---Calls every listener.
function Korvane.ui.UIEvent:Invoke() end

---An event with no listeners.
---@return Korvane.ui.UIEvent
function Korvane.ui.UIEvent.New() end

---Removes every listener.
function Korvane.ui.UIEvent:RemoveAllListeners() end

---Removes every listener made from that function.
---@param listener fun()|nil
function Korvane.ui.UIEvent:RemoveListener(listener) end

---@class Game.Scene.SceneData : engine.Component
---@field objType integer @ The object's kind, 0 to 255.
---@field objId number @ The object's identifier.
Game.Scene.SceneData = {}

---@class Game.Scene.ScreenSoft : engine.Component
---@field _BloomIntensity number @ Strength of the glow.
---@field _Threshold number @ Brightness above which a pixel glows.
---@field _Range number @ Reach of the glow's blur, in texture coordinates.
---@field _Minus number @ Taken off the glow before it is added.
---@field _Center engine.Vector2 @ The vignette's centre, in screen fractions.
---@field _Smoothness number @ How gradually the vignette darkens.
---@field _Color engine.Color @ The colour the vignette shades toward.
---@field _VignetteIntensity number @ Strength of the vignette.
Game.Scene.ScreenSoft = {}

---Makes the four passes' materials and turns the effect on when the device and shaders allow.
---@param downsampleSD engine.Shader|nil
---@param blurSD engine.Shader|nil
---@param brightSD engine.Shader|nil
---@param combineSD engine.Shader|nil
function Game.Scene.ScreenSoft:Init(downsampleSD, blurSD, brightSD, combineSD) end

