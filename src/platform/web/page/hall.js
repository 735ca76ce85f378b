// The shared hall of fame, where kestralombardine-server serves this page
// (its API answers beside it, at ../api/): the end of a game offers "Submit
// to the hall of fame", and the status line says the server's answer; the
// panel names the version the server verifies with. A replay named in the
// page's address (?replay=/games/HASH.replay, the board's "watch" links) is
// fetched from this site before the program starts, and played.
import * as replay from "./replay.js";
import { say } from "./status.js";

const API = new URL("../api/", location.href);
// Every request is given up after this long, and no answer is read past a
// size no answer of the server reaches.
const WAIT_MS = 30000;
const ANSWER_LIMIT = 1 << 20;

const submitButton = document.getElementById("submit");
const hallText = document.getElementById("hall-text");

// A fetch with a time limit; the body read whole, unless it is too long.
async function fetchBounded(url, options, limit) {
  const stop = new AbortController();
  const timer = setTimeout(function () { stop.abort(); }, WAIT_MS);
  try {
    const response = await fetch(url, Object.assign({ signal: stop.signal, cache: "no-store" }, options));
    const told = Number(response.headers.get("Content-Length"));
    if (told > limit) throw new Error("the answer is too long");
    const body = new Uint8Array(await response.arrayBuffer());
    if (body.length > limit) throw new Error("the answer is too long");
    return { status: response.status, body: body };
  } catch (error) {
    throw new Error(error.name === "AbortError" ? "no answer in " + WAIT_MS / 1000 + " seconds"
                                                : error.message);
  } finally {
    clearTimeout(timer);
  }
}

function json(body) {
  try {
    return JSON.parse(new TextDecoder().decode(body));
  } catch (e) {
    return null;
  }
}

function text(value) {
  return typeof value === "string" ? value.slice(0, 300) : "";
}

// Whether this page is served by a hall of fame, and the version it runs:
// asked once, when a game first ends, not as the page loads (on a static
// host the answer is a 404, which the browser logs as an error).
let served = null;
function servedBy() {
  if (served === null) {
    served = fetchBounded(API, { headers: { Accept: "application/json" } }, ANSWER_LIMIT)
      .then(function (answer) {
        const about = answer.status === 200 ? json(answer.body) : null;
        return about && about.name === "kestralombardine" && typeof about.version === "string"
          ? { version: text(about.version) } : null;
      }, function () { return null; });
  }
  return served;
}

const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
                "September", "October", "November", "December"];

function ordinal(n) {
  const tens = n % 100, ones = n % 10;
  const suffix = tens >= 11 && tens <= 13 ? "th" : ones === 1 ? "st" : ones === 2 ? "nd"
               : ones === 3 ? "rd" : "th";
  return n + suffix;
}

function worth(value) {
  const whole = Math.floor(Math.abs(value)).toLocaleString("en-US", { maximumFractionDigits: 0 });
  return (value < 0 ? "-$" : "$") + whole;
}

// One entry as a sentence, as the terminal's --submit says it.
function sentence(entry) {
  let words = (text(entry.name) || "(no name)") + ", " + text(entry.ending);
  if (Number.isInteger(entry.month) && entry.month >= 1 && entry.month <= 12) {
    words += " in " + MONTHS[entry.month - 1] + " " + entry.year;
  }
  if (typeof entry.net_worth === "number") words += " with a net worth of " + worth(entry.net_worth);
  if (entry.ranked) {
    const ranks = [];
    if (entry.rank && Number.isInteger(entry.rank.richest)) ranks.push(ordinal(entry.rank.richest) + " richest");
    if (entry.rank && Number.isInteger(entry.rank.fastest)) ranks.push(ordinal(entry.rank.fastest) + " fastest");
    words += ": " + (ranks.length ? ranks.join(", ") : "ranked");
  } else {
    words += ": kept unranked" + (text(entry.unranked) ? ", " + text(entry.unranked) : "");
  }
  return words;
}

// What the server's answer to a submission means, in one line.
export function answerWords(status, body) {
  const answer = json(body);
  if (status === 200 || status === 201) {
    const entries = answer && Array.isArray(answer.entries)
      ? answer.entries.filter(function (e) { return e && typeof e === "object"; }) : [];
    const held = status === 201 ? "Accepted: " : "Already in the hall of fame: ";
    if (!entries.length) return held + "the replay holds no game that ended.";
    // The best ranked game of the replay, else its last.
    let told = entries.length - 1;
    entries.forEach(function (e, i) {
      const best = entries[told];
      const rank = function (x) { return x.rank && Number.isInteger(x.rank.richest) ? x.rank.richest : Infinity; };
      if (e.ranked && (!best.ranked || rank(e) < rank(best))) told = i;
    });
    const of = entries.length > 1 ? " (game " + (told + 1) + " of " + entries.length + " in the replay)" : "";
    return held + sentence(entries[told]) + of + ".";
  }
  const why = answer && text(answer.error) ? text(answer.error) : "HTTP status " + status;
  if (status === 429 || status === 503) return "The hall of fame takes nothing now: " + why + " Try again in a moment.";
  return "The hall of fame refused the game: " + why;
}

async function submit() {
  const bytes = replay.storedReplay();
  if (!bytes) {
    say("No game has been recorded in this browser yet.");
    return;
  }
  submitButton.disabled = true;
  say("Sending the game to the hall of fame…");
  let done = false;
  try {
    const answer = await fetchBounded(new URL("games", API), {
      method: "POST",
      headers: { "Content-Type": "application/octet-stream", Accept: "application/json" },
      body: bytes,
    }, ANSWER_LIMIT);
    say(answerWords(answer.status, answer.body));
    done = answer.status < 500 && answer.status !== 429;
  } catch (error) {
    say("The hall of fame cannot be reached (" + error.message + "): try again in a moment.");
  }
  // Sent once it is answered; sent again only after a failure to take it.
  submitButton.disabled = done;
}

submitButton.addEventListener("click", submit);

// The program has ended: a game played here may go to the hall of fame.
// After a replay the address named, "Start again" begins a game: the
// address names it no more.
export function ended(watching) {
  const address = new URL(location.href);
  if (watching && address.searchParams.has("replay")) {
    address.searchParams.delete("replay");
    history.replaceState(history.state, "", address);
  }
  servedBy().then(function (server) {
    if (!server || watching || !replay.storedReplay()) return;
    hallText.textContent = "This site's hall of fame proves each game by playing its replay " +
      "again, with the game's version " + server.version + ".";
    hallText.hidden = false;
    submitButton.hidden = false;
  });
}

// Before the program starts (a step of its preRun): the replay the address
// names, fetched from this site, is what it plays.
export function fetchNamedReplay(program) {
  const named = new URLSearchParams(location.search).get("replay");
  // A replay loaded from a file is what the player asked for last.
  if (named === null || replay.watching) return;
  let target;
  try {
    target = new URL(named, location.href);
  } catch (e) {
    target = null;
  }
  if (!target || target.origin !== location.origin) {
    say("The replay in the page's address is not on this site: a game begins as usual.");
    return;
  }
  program.addRunDependency("named-replay");
  fetchBounded(target, {}, replay.LIMIT).then(function (answer) {
    if (answer.status !== 200) {
      say("The replay in the page's address could not be fetched (HTTP status " + answer.status +
          "): a game begins as usual.");
    } else {
      replay.watch(answer.body);
    }
  }, function (error) {
    say("The replay in the page's address could not be fetched (" + error.message +
        "): a game begins as usual.");
  }).finally(function () {
    program.removeRunDependency("named-replay");
  });
}
