-- Checks a device's answer: exits 0 when ADR 1 answers "OK", 10 when it
-- answers something else, 11 when it does not answer.
--   tarvel-terminal --run examples/check.lua --serial /dev/ttyUSB0; echo $?
tarvel.sendbytes(tarvel.frame{adr = 1, sig = 2, inst = 0x23})
local answer = tarvel.expect({adr = 1}, 2000)
if not answer then
  tarvel.log("no answer")
  tarvel.exit(11)
end
if answer.data ~= "OK" then
  tarvel.log("wrong answer: " .. answer.text)
  tarvel.exit(10)
end
tarvel.log("ok")
