-- Counts answers of the dynamic server whose P-Result is not "0" (the service answers HTTP 200 in
-- every case, so wrk's own count of non-2xx answers would not see a failure).
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  failed = 0
end

function response(status, headers, body)
  if status ~= 200 or headers["P-Result"] ~= "0" then
    failed = failed + 1
  end
end

function done(summary, latency, requests)
  local total = 0
  for _, thread in ipairs(threads) do
    total = total + thread:get("failed")
  end
  io.write(string.format("P-Result failures: %d\n", total))
end
