-- Polls five devices in turn and prints each one's latency, or "timeout".
--   tarvel-terminal --run examples/poll.lua --serial COM5 -- 3   (3 rounds)
local rounds = tonumber(arg[1]) or 1
for round = 1, rounds do
  for adr = 1, 5 do
    local sent = tarvel.now()
    tarvel.sendbytes(tarvel.frame{adr = adr, sig = 2, inst = 0x23})
    local answer = tarvel.expect({adr = adr, valid = true}, 500)
    if answer then
      tarvel.log(adr, answer.time - sent .. " ms")
    else
      tarvel.log(adr, "timeout")
    end
  end
end
