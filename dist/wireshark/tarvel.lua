-- Tarvel datagrams in Wireshark.
--
-- Tarvel Terminal saves captures as pcapng whose packets are exported PDUs
-- naming the dissector "tarvel": Wireshark hands each datagram's bytes here,
-- with its direction (Rx received, Tx sent). This script tells format-97
-- frames, thermometer lines and other lines apart, shows their fields,
-- validates frames as the program does, and pairs requests with answers.
--
-- The Debian package installs it in Wireshark's global plugin folder; by
-- hand it goes into ~/.local/lib/wireshark/plugins (not both: Wireshark
-- refuses a second protocol of the same name), or is loaded for one run with
-- `tshark -X lua_script:tarvel.lua`. A request learns its answer only in a
-- second pass over the file: tshark's -2, which Wireshark always makes.
--
-- For Wireshark 4.0 and its Lua 5.2: no integer division and no bitwise
-- operators, which came with Lua 5.3.

local tarvel = Proto("tarvel", "Tarvel")

-- Frame layout, as the program knows it: "*", 97, LEN (two bytes, high
-- first, counting the bytes after it), ADR, SIG, INST, data, SUM, CR.
local PREFIX = 0x2A
local FORMAT = 97
local CR = 13
local MINIMUM_FRAME = 8
local HEADER = 4 -- "*", 97 and LEN: what LEN does not count
local LEN_AT = 2
local ADR_AT = 4
local SIG_AT = 5
local INST_AT = 6
local DATA_AT = 7

-- Validation codes, in the order the checks run; the first failing one
-- decides.
local OK, TOO_SHORT, BAD_PREFIX, BAD_FORMAT, BAD_LENGTH, BAD_CHECKSUM, BAD_TERMINATOR =
    0, 1, 2, 3, 4, 5, 6
local fault_names = {
    [OK] = "ok",
    [TOO_SHORT] = "too short",
    [BAD_PREFIX] = "bad prefix",
    [BAD_FORMAT] = "bad format",
    [BAD_LENGTH] = "bad length",
    [BAD_CHECKSUM] = "bad checksum",
    [BAD_TERMINATOR] = "bad terminator",
}

local kind_names = {
    frame = "format-97 frame",
    thermometer = "thermometer line",
    line = "line",
}

local f = {
    kind = ProtoField.string("tarvel.kind", "Kind",
        "frame, thermometer (a thermometer line) or line (anything else)"),
    len = ProtoField.uint16("tarvel.len", "LEN", base.DEC, nil, nil,
        "Length field: the count of the bytes after it"),
    adr = ProtoField.uint8("tarvel.adr", "ADR", base.DEC, nil, nil, "Address"),
    sig = ProtoField.uint8("tarvel.sig", "SIG", base.DEC, nil, nil, "Signal"),
    inst = ProtoField.uint8("tarvel.inst", "INST", base.HEX, nil, nil, "Instruction"),
    data = ProtoField.bytes("tarvel.data", "SDATA", base.NONE, "The frame's data"),
    sum = ProtoField.uint8("tarvel.sum", "SUM", base.HEX, nil, nil, "Checksum"),
    valid = ProtoField.bool("tarvel.valid", "Valid", base.NONE, nil, nil,
        "The frame passes validation, checked again from its bytes"),
    fault = ProtoField.uint8("tarvel.fault", "Validation", base.DEC, fault_names, nil,
        "0 for a correct frame, else the first check it fails"),
    temperature = ProtoField.double("tarvel.temperature", "Temperature",
        "The reading of a received thermometer line, in °C"),
    text = ProtoField.string("tarvel.text", "Text",
        "The bytes as text: printable ASCII as it is, any other byte and \"{\" as {XXh}"),
    response_in = ProtoField.framenum("tarvel.response_in", "Answer in", base.NONE,
        frametype.RESPONSE, nil, "The frame that answers this request"),
    request_in = ProtoField.framenum("tarvel.request_in", "Request in", base.NONE,
        frametype.REQUEST, nil, "The request this frame answers"),
    response_time = ProtoField.double("tarvel.response_time", "Response time",
        "From the request to this answer, in milliseconds"),
    continued_in = ProtoField.framenum("tarvel.continued_in", "Continued in", base.NONE,
        nil, nil, "The next piece of a datagram too long for one packet"),
    continuation_of = ProtoField.framenum("tarvel.continuation_of", "Continuation of",
        base.NONE, nil, nil, "The packet where the long datagram this piece belongs to begins"),
}
tarvel.fields = {
    f.kind, f.len, f.adr, f.sig, f.inst, f.data, f.sum, f.valid, f.fault, f.temperature,
    f.text, f.response_in, f.request_in, f.response_time, f.continued_in, f.continuation_of,
}

local e = {
    bad_length = ProtoExpert.new("tarvel.bad_length", "Frame length does not match",
        expert.group.MALFORMED, expert.severity.ERROR),
    bad_checksum = ProtoExpert.new("tarvel.bad_checksum", "Bad checksum",
        expert.group.CHECKSUM, expert.severity.ERROR),
    bad_frame = ProtoExpert.new("tarvel.bad_frame", "Malformed frame",
        expert.group.MALFORMED, expert.severity.ERROR),
    no_answer = ProtoExpert.new("tarvel.no_answer", "Request without answer",
        expert.group.SEQUENCE, expert.severity.NOTE),
}
tarvel.experts = { e.bad_length, e.bad_checksum, e.bad_frame, e.no_answer }

tarvel.prefs.timeout = Pref.uint("Answer timeout (ms)", 1000,
    "How long after a request its answer may come; an answer exactly this late still counts")

local field_comment = Field.new("frame.comment")
-- Present whenever Wireshark builds the protocol tree, which is also when
-- fields such as the comments can be read.
local field_number = Field.new("frame.number")

-- What the first pass learnt of each packet, by frame number, and the
-- pairs; cleared when a file is (re)read.
local seen, answer_of, request_of, pending

local function forget()
    seen = {}
    answer_of = {}
    request_of = {}
    -- The request still waiting for its answer, by ADR.
    pending = {}
end
forget()
tarvel.init = forget

-- The frame checksum: 255 minus the 8-bit sum of the bytes.
local function checksum(bytes, count)
    local sum = 0
    for i = 1, count do
        sum = sum + bytes:byte(i)
    end
    return 255 - sum % 256
end

local function length_field(bytes)
    return bytes:byte(LEN_AT + 1) * 256 + bytes:byte(LEN_AT + 2)
end

local function validate(bytes)
    local n = #bytes
    if n < MINIMUM_FRAME then
        return TOO_SHORT
    end
    if bytes:byte(1) ~= PREFIX then
        return BAD_PREFIX
    end
    if bytes:byte(2) ~= FORMAT then
        return BAD_FORMAT
    end
    if length_field(bytes) ~= n - HEADER then
        return BAD_LENGTH
    end
    if bytes:byte(n - 1) ~= checksum(bytes, n - 2) then
        return BAD_CHECKSUM
    end
    if bytes:byte(n) ~= CR then
        return BAD_TERMINATOR
    end
    return OK
end

-- A thermometer line ends in sign, three digits, ".", digit, "C", CR; the
-- reading is the signed number in the six characters before "C".
local function thermometer_reading(bytes)
    local sign, whole, tenth = bytes:match("([+-])(%d%d%d)%.(%d)C\r$")
    if not sign then
        return nil
    end
    local value = tonumber(whole) + tonumber(tenth) / 10
    if sign == "-" and value ~= 0 then
        value = -value
    end
    return value
end

local function kind_of(bytes)
    if thermometer_reading(bytes) then
        return "thermometer"
    end
    if #bytes >= 2 and bytes:byte(2) >= FORMAT then
        return "frame"
    end
    return "line"
end

-- Printable ASCII stands for itself; every other byte, and "{", is written
-- as a group of the program's brace notation, {0Dh}, so that the text can be
-- pasted back into the send line.
local escapes = {}
for byte = 0, 255 do
    escapes[string.char(byte)] = string.format("{%02Xh}", byte)
end
local function printable(bytes)
    return (bytes:gsub("[^ -z|-~]", escapes))
end

local function has_comment(text)
    for _, comment in ipairs({ field_comment() }) do
        if comment.value == text then
            return true
        end
    end
    return false
end

-- Whole microseconds, the resolution of the program's files: latencies
-- then compare exactly with the timeout.
local function microseconds(pinfo)
    return math.floor(pinfo.abs_ts * 1000000 + 0.5)
end

-- What a packet is, taken in the first pass. The comments that mark a
-- datagram without a time ("no time") and the later pieces of a long one
-- ("continued") can be read only where Wireshark builds the protocol tree:
-- always in Wireshark itself (see the listener at the end), in tshark's
-- second pass, and in its first only when it filters (-Y, -R). Without
-- them a datagram without a time is told by its time alone, which the
-- program makes that of the datagram before it, or 0 (1970) for the first:
-- a file without times is read right, a datagram without a time among
-- timed ones is taken for timed.
local function first_look(bytes, pinfo, tree_built)
    local record = {
        kind = kind_of(bytes),
        rx = pinfo.p2p_dir == 1,
        tx = pinfo.p2p_dir == 0,
        time = microseconds(pinfo),
        comments_read = tree_built,
    }
    if tree_built then
        record.continued = has_comment("continued")
        record.timed = not has_comment("no time")
    else
        record.continued = false
        record.timed = pinfo.abs_ts ~= 0
    end
    if record.kind == "frame" and #bytes > ADR_AT then
        record.adr = bytes:byte(ADR_AT + 1)
        record.valid = validate(bytes) == OK
    end
    return record
end

-- Request: a valid Tx frame. Answer: the first valid Rx frame with the same
-- ADR after it, at most the timeout later, and before the next request to
-- that ADR. Datagrams without a time are neither. "After" is the order in
-- the file: an answer stamped before its request, as across a change of
-- the clock, still answers it, with a negative response time.
local function pair(number, record)
    if not (record.valid and record.timed and not record.continued) then
        return
    end
    if record.tx then
        pending[record.adr] = number
    elseif record.rx then
        local request = pending[record.adr]
        if request then
            -- Answered or too late: either way it waits no more.
            pending[record.adr] = nil
            if record.time - seen[request].time <= tarvel.prefs.timeout * 1000 then
                answer_of[request] = number
                request_of[number] = request
            end
        end
    end
end

-- The packet where the long datagram that `number` continues began.
local function head_of(number)
    local head = number - 1
    while head > 0 and seen[head] and seen[head].continued do
        head = head - 1
    end
    return head
end

-- The Info column of a frame: the fields there are, the count of data
-- bytes, the fault.
local function frame_summary(bytes, fault, continues)
    local n = #bytes
    local parts = {}
    if n > ADR_AT then
        parts[#parts + 1] = "ADR " .. bytes:byte(ADR_AT + 1)
    end
    if n > SIG_AT then
        parts[#parts + 1] = "SIG " .. bytes:byte(SIG_AT + 1)
    end
    if n > MINIMUM_FRAME then
        parts[#parts + 1] = string.format("INST 0x%02X", bytes:byte(INST_AT + 1))
    end
    local summary = #parts > 0 and table.concat(parts, " ") or string.format("Frame of %d bytes", n)
    if n > MINIMUM_FRAME and not continues then
        local data_bytes = n - 2 - DATA_AT
        summary = summary .. string.format(", %d data byte%s", data_bytes, data_bytes == 1 and "" or "s")
    end
    if fault ~= OK then
        summary = summary .. ", " .. fault_names[fault]
    end
    if continues then
        summary = summary .. ", continued in the next packets"
    end
    return summary
end

local function add_frame(tree, tvb, bytes, fault, continues)
    local n = #bytes
    if n >= HEADER then
        tree:add(f.len, tvb(LEN_AT, 2))
    end
    if n > ADR_AT then
        tree:add(f.adr, tvb(ADR_AT, 1))
    end
    if n > SIG_AT then
        tree:add(f.sig, tvb(SIG_AT, 1))
    end
    -- An 8-byte frame is "*", 97, LEN, ADR, SIG, SUM, CR: no INST.
    if n > MINIMUM_FRAME then
        tree:add(f.inst, tvb(INST_AT, 1))
        if continues then
            -- The first piece of a long datagram: the data go on in the
            -- next packets, SUM and CR are in the last.
            tree:add(f.data, tvb(DATA_AT))
        elseif n - 2 > DATA_AT then
            -- No SDATA item for no data: tshark would print it as "<MISSING>".
            tree:add(f.data, tvb(DATA_AT, n - 2 - DATA_AT))
        end
    end
    -- SUM is the byte before the final CR, from the shortest frame on that
    -- has one after SIG; in anything shorter that byte would be ADR or SIG.
    if n >= MINIMUM_FRAME and not continues then
        local sum = tree:add(f.sum, tvb(n - 2, 1))
        if fault == BAD_CHECKSUM then
            local expected = checksum(bytes, n - 2)
            sum:append_text(string.format(" [should be 0x%02X]", expected))
            sum:add_proto_expert_info(e.bad_checksum,
                string.format("Bad checksum: 0x%02X, should be 0x%02X", bytes:byte(n - 1), expected))
        end
    end

    tree:add(f.valid, fault == OK):set_generated()
    local fault_item = tree:add(f.fault, fault)
    fault_item:set_generated()
    if fault == TOO_SHORT then
        fault_item:add_proto_expert_info(e.bad_length,
            string.format("Frame of %d bytes: shorter than %d", n, MINIMUM_FRAME))
    elseif fault == BAD_LENGTH then
        fault_item:add_proto_expert_info(e.bad_length,
            string.format("LEN %d, but %d bytes follow it", length_field(bytes), n - HEADER))
    elseif fault ~= OK and fault ~= BAD_CHECKSUM then
        fault_item:add_proto_expert_info(e.bad_frame, "Malformed frame: " .. fault_names[fault])
    end
end

local function add_pairing(tree, pinfo, number, record)
    local answer = answer_of[number]
    if answer then
        tree:add(f.response_in, answer):set_generated()
    elseif pinfo.visited and record.valid and record.tx and record.timed then
        -- Only once every packet has been seen is it known that none answered.
        tree:add_proto_expert_info(e.no_answer,
            string.format("No answer within %d ms", tarvel.prefs.timeout))
    end
    local request = request_of[number]
    if request then
        tree:add(f.request_in, request):set_generated()
        local latency = (record.time - seen[request].time) / 1000
        local item = tree:add(f.response_time, latency)
        item:set_generated()
        item:append_text(" ms")
    end
end

function tarvel.dissector(tvb, pinfo, tree)
    pinfo.cols.protocol = "Tarvel"
    local number = pinfo.number
    local bytes = tvb:raw()
    -- Without a tree (tshark's first pass) only the columns and what the
    -- pairing needs are made: the tree costs most of the time.
    local tree_built = field_number() ~= nil
    local record = seen[number]
    if not pinfo.visited or not record then
        record = first_look(bytes, pinfo, tree_built)
        seen[number] = record
        pair(number, record)
    elseif tree_built and not record.comments_read then
        -- tshark's second pass: what the first could not read.
        record.continued = has_comment("continued")
        record.comments_read = true
    end

    if record.continued then
        local head = head_of(number)
        if head > 0 then
            pinfo.cols.info:set(string.format("Continuation of the datagram in frame %d", head))
        else
            pinfo.cols.info:set("Continuation of a datagram before the file")
        end
        if tree_built then
            local root = tree:add(tarvel, tvb(), "Tarvel, piece of a long datagram")
            if head > 0 then
                root:add(f.continuation_of, head):set_generated()
            end
            root:add(f.text, tvb(), printable(bytes))
        end
        return
    end

    local next_record = seen[number + 1]
    local continues = next_record ~= nil and next_record.continued
    local kind = record.kind
    local fault = kind == "frame" and validate(bytes) or nil
    local text = (kind ~= "frame" or tree_built) and printable(bytes) or nil
    pinfo.cols.info:set(kind == "frame" and frame_summary(bytes, fault, continues) or text)
    if not tree_built then
        return
    end

    local root = tree:add(tarvel, tvb(), "Tarvel, " .. kind_names[kind])
    root:add(f.kind, kind):set_generated()
    if continues then
        root:add(f.continued_in, number + 1):set_generated()
    end
    if kind == "frame" then
        add_frame(root, tvb, bytes, fault, continues)
        add_pairing(root, pinfo, number, record)
    elseif kind == "thermometer" and record.rx then
        local n = #bytes
        root:add(f.temperature, tvb(n - 8, 6), thermometer_reading(bytes)):append_text(" °C")
    end
    root:add(f.text, tvb(), text)
end

-- Wireshark builds the protocol tree in its first pass over a file only for
-- a filter. This listener's filter makes it do so, so that the comments
-- that mark a datagram without a time, or the later pieces of a long one,
-- are read before the requests are paired.
Listener.new("frame", "tarvel")
