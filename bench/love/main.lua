-- The busy scene of bench/BusyScene.h drawn by LÖVE: 60 moving sprites from one 256 x 256
-- atlas and 30 labels on an opaque background (or an empty frame), stepped by 1/60 s.
-- Arguments: busy|empty, the number of frames to measure, the font file.
-- Prints "cpu_ms_per_frame X": process CPU per drawn frame, after 10 frames of warm-up.

local mode, frames, fontFile
local atlas, quads = nil, {}
local sprites, labels = {}, {}
local frame, startCpu = 0, 0
local texts = {"今日のごはん", "Day 12", "寿司", "STAMINA 100", "胃袋 50", "再吃一口！"}

-- An error ends the run (no error screen waiting for a key).
function love.errorhandler(message)
    print("love error: " .. tostring(message))
end

-- LÖVE opens files of its game folder only: the installed font is read with Lua's io.
local function fontData(path)
    local file = path and io.open(path, "rb")
    if not file then
        return nil
    end
    local bytes = file:read("*a")
    file:close()
    return love.filesystem.newFileData(bytes, "font.ttc")
end

function love.load(args)
    mode = args[1] or "busy"
    frames = tonumber(args[2] or "600")
    fontFile = args[3]
    local data = love.image.newImageData(256, 256)
    data:mapPixel(function(x, y)
        local dx, dy = (x % 128) - 64, (y % 128) - 64
        local d = math.sqrt(dx * dx + dy * dy)
        local a = d < 56 and 255 or (d < 64 and math.floor((64 - d) * 32) or 0)
        local q = math.floor(x / 128) + 2 * math.floor(y / 128)
        local r = q == 0 and 220 or 40
        local g = q == 1 and 200 or 60
        local b = q >= 2 and 200 or 30
        return r / 255, g / 255, b / 255, math.min(a, 255) / 255
    end)
    atlas = love.graphics.newImage(data)
    for i = 0, 3 do
        quads[i] = love.graphics.newQuad((i % 2) * 128, math.floor(i / 2) * 128, 128, 128, 256, 256)
    end
    for i = 0, 59 do
        sprites[#sprites + 1] = {
            quad = quads[(i % 2) + 2 * (math.floor(i / 2) % 2)],
            scale = 0.5 + 0.01 * (i % 30),
            x = 40 + (i % 10) * 60,
            y = 80 + math.floor(i / 10) * 140,
            dir = i % 2 == 0 and 1 or -1,
            z = i % 5,
        }
    end
    table.sort(sprites, function(a, b) return a.z < b.z end)
    local fonts = {}
    local data = fontData(fontFile)
    for i = 0, 29 do
        local size = 20 + (i % 4) * 8
        if not fonts[size] then
            fonts[size] = data and love.graphics.newFont(data, size) or love.graphics.newFont(size)
        end
        labels[#labels + 1] = {
            font = fonts[size],
            text = love.graphics.newText(fonts[size], texts[(i % 6) + 1] .. " " .. i),
            x = 100 + (i % 3) * 220,
            y = 60 + math.floor(i / 3) * 90,
        }
    end
end

local time = 0
function love.update()
    time = time + 1 / 60
end

function love.draw()
    if mode == "busy" then
        love.graphics.clear(250 / 255, 240 / 255, 220 / 255, 1)
        -- Back and forth by (20, 10) every half second, as the MoveBy sequence does.
        local phase = time % 1.0
        local t = phase < 0.5 and phase / 0.5 or 1 - (phase - 0.5) / 0.5
        love.graphics.setColor(1, 1, 1, 1)
        for _, s in ipairs(sprites) do
            local x = s.x + 20 * s.dir * t
            local y = 960 - (s.y + 10 * t)
            love.graphics.draw(atlas, s.quad, x, y, 0, s.scale, s.scale, 64, 64)
        end
        love.graphics.setColor(20 / 255, 20 / 255, 20 / 255, 1)
        for _, l in ipairs(labels) do
            local w, h = l.text:getDimensions()
            love.graphics.draw(l.text, l.x, 960 - l.y, 0, 1, 1, w / 2, h / 2)
        end
    else
        love.graphics.clear(0, 0, 0, 1)
    end
    frame = frame + 1
    if frame == 10 then
        startCpu = os.clock()
    elseif frame == 10 + frames then
        print(string.format("cpu_ms_per_frame %.4f", (os.clock() - startCpu) * 1000 / frames))
        io.stdout:flush()
        love.event.quit()
    end
end
