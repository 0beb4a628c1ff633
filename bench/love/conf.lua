-- The LÖVE reference of bench/window_frame.cpp: a 640 x 960 window, no vsync, no audio.
function love.conf(t)
    t.window.width = 640
    t.window.height = 960
    t.window.vsync = 0
    t.window.title = "reference"
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
end
