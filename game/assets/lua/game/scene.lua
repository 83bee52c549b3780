-- The lit, fogged scene behind the screens and the camera's effects. The scene's light and
-- fog follow the world's hour; the bloom breathes with the crystal's glow.
local World = require "game.world"

local Scene = {}
local light, soft, crystal

local function shader(name)
    local s = engine.Shader.Find(name)
    if not (s and s.isSupported) then
        Ambrel.Util.LogWarning("着色器不可用: " .. name)
        return nil
    end
    return s
end

function Scene.enter()
    local root = engine.SceneObject.Find("Scene")
    if not root then return end
    local lit = shader("Game/SceneLit")
    if lit then
        for i = 0, root.childCount - 1 do
            local r = root:GetChild(i):GetComponent("SpriteRenderer")
            -- The crystal glows by itself: it keeps the unlit sprite shader, so it blooms.
            if r and r.name ~= "Crystal" then r.material = engine.Material.New(lit) end
        end
    end
    light = root:GetComponent("SceneLightMgr")
    crystal = root.transform:Find("Crystal")

    local cam = engine.Camera.main
    if cam then
        soft = cam.sceneObject:GetComponent("ScreenSoft") or cam.sceneObject:AddComponent("ScreenSoft")
        soft:Init(shader("Effects/BloomDownsample"), shader("Effects/BloomBlur"),
            shader("Effects/BloomBright"), shader("Effects/BloomCombine"))
        soft._Threshold = 0.62
        soft._BloomIntensity = 0.9
        soft._VignetteIntensity = 0.9
        soft._Color = engine.Color.New(0.03, 0.02, 0.08, 1)
        ScreenShot.setup(shader("Effects/ShotBlend"), shader("Effects/ShotBlur"),
            shader("Effects/ShotEnlarge"))
        Ambrel.Util.Log("画面效果: 泛光与暗角 " .. (soft.enabled and "开启" or "不可用"))
    end
end

-- Light and fog for the world's hour: warm at dawn and dusk, cool at night.
function Scene.update(t)
    if not light then return end
    local h = World.hour()
    local day = math.max(0, math.sin((h - 6) / 12 * math.pi))
    light._AmbientIntensity = 0.55 + 0.45 * day
    light._ObjDiffuseIntensity = 0.5 + 0.6 * day
    light._FogColor1 = engine.Color.New(0.35 + 0.4 * (1 - day), 0.45 + 0.2 * day, 0.62 + 0.2 * day, 1)
    light._FogColor2 = engine.Color.New(0.22, 0.3, 0.42, 1)
    light._FogStart = 10
    light._FogEnd = 60
    light._HarmoneyColor = engine.Color.New(1, 0.82 + 0.18 * day, 0.7 + 0.3 * day, 1)
    if soft then soft._BloomIntensity = 0.8 + 0.25 * math.sin(t * 2.1) end
end

return Scene
