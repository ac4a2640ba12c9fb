-- A stand-in for a device: answers every request to ADR 1 with a frame
-- from ADR 1 (the same SIG and INST, the data "OK"), and sends a
-- thermometer line every second.
--   tarvel-terminal --run examples/simulator.lua --serial /dev/ttyUSB1
tarvel.on({adr = 1, kind = "frame"}, function(request)
  tarvel.sendbytes(tarvel.frame{adr = 1, sig = request.sig, inst = request.inst, data = "OK"})
end)
local reading = 21.0
while true do
  tarvel.sleep(1000)
  reading = reading + 0.5
  tarvel.sendline(string.format("%+06.1fC", reading))
end
