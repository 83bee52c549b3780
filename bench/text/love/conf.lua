-- Fonts need love.graphics, and love.graphics a window: a small one, on SDL's offscreen driver.
function love.conf(t)
  t.window.width = 64
  t.window.height = 64
  t.console = false
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.video = false
  t.modules.touch = false
end
