-- wrk script for the server's benchmark: POST /api/games with distinct
-- replays, each sent once. Thread k of KL_THREADS sends the files
-- KL_GAMES/NNNNNN.replay numbered KL_FIRST + k, KL_FIRST + k + KL_THREADS, ...
-- below KL_FIRST + KL_COUNT; one that runs out sends its first again, which
-- the server answers 200 (held already) and done() counts apart.
local folder = os.getenv("KL_GAMES")
local threads = {}
local next_id = 0

function setup(thread)
  thread:set("id", next_id)
  next_id = next_id + 1
  table.insert(threads, thread)
end

function init(args)
  local step = tonumber(os.getenv("KL_THREADS"))
  local first = tonumber(os.getenv("KL_FIRST"))
  local count = tonumber(os.getenv("KL_COUNT"))
  bodies = {}
  for i = first + id, first + count - 1, step do
    local file = assert(io.open(string.format("%s/%06d.replay", folder, i), "rb"))
    bodies[#bodies + 1] = file:read("*a")
    file:close()
  end
  sent = 0
  created, held, refused = 0, 0, 0
  headers = { ["Content-Type"] = "application/octet-stream" }
end

function request()
  sent = sent + 1
  return wrk.format("POST", "/api/games", headers, bodies[sent] or bodies[1])
end

function response(status, headers, body)
  if status == 201 then
    created = created + 1
  elseif status == 200 then
    held = held + 1
  else
    refused = refused + 1
  end
end

function done(summary, latency, requests)
  local c, h, r = 0, 0, 0
  for _, thread in ipairs(threads) do
    c = c + thread:get("created")
    h = h + thread:get("held")
    r = r + thread:get("refused")
  end
  local seconds = summary.duration / 1e6
  io.write(string.format(
    "submissions: %d new, %d held already, %d refused in %.1f s: %.0f new games a second; " ..
    "latency p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
    c, h, r, seconds, c / seconds, latency:percentile(50) / 1000,
    latency:percentile(99) / 1000, latency.max / 1000))
end
