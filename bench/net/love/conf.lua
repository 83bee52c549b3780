-- Headless: no window, no graphics; the benchmark only packs and unpacks data.
function love.conf(t)
  t.window = false
  t.console = false
  t.modules.window = false
  t.modules.graphics = false
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.keyboard = false
  t.modules.mouse = false
  t.modules.touch = false
  t.modules.video = false
  t.modules.physics = false
  t.modules.image = false
  t.modules.font = false
  t.modules.system = false
end
