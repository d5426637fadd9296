-- wrk script: POST a small JSON body to the echo route; counts answers without code 0.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"mobile":"13800000000","name":"柯沃掌柜","page":1,"pageSize":10}'
local failed = 0
function response(status, headers, body)
  if status ~= 200 or not string.find(body, '"code":0', 1, true) then failed = failed + 1 end
end
function done(summary, latency, requests)
  io.write(string.format("KORVA failed=%d\n", failed))
end
