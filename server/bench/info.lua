-- wrk script: POST /api/store/auth/info with the token in KORVA_TOKEN; counts answers without code 0.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("KORVA_TOKEN")
local failed = 0
function response(status, headers, body)
  if status ~= 200 or not string.find(body, '"code":0', 1, true) then failed = failed + 1 end
end
function done(summary, latency, requests)
  io.write(string.format("KORVA failed=%d\n", failed))
end
