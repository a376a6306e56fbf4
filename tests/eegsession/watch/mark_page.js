// Drives headless Chromium over its DevTools pipe (fd 3 in, fd 4 out, one
// JSON message per NUL) to mark as an experimenter does: key presses and a
// click on the marking page, a reload, a refused mark; and a page of
// another origin, served here, that tries to mark by a form, by fetch with
// and without no-cors, and by sendBeacon.
//   node mark_page.js CHROMIUM URL FOLDER
// Between steps it hands over to the test through files in FOLDER: it
// writes "break-file" and waits for "file-broken" before the refused mark.
// Prints one JSON object: {"marked": ..., "reloaded": ..., "refused": ...,
// "attacked": ..., "violations": [...], "console": [...]}. Ends itself
// after 60 s whatever happens.
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const http = require("http");
const path = require("path");

const [chromium, url, folder] = process.argv.slice(2);
const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
  "--user-data-dir=" + path.join(folder, "profile"), "--window-size=1200,1100", "about:blank"];
if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
const log = fs.openSync(path.join(folder, "chromium.log"), "w");
const browser = spawn(chromium, args, { stdio: ["ignore", log, log, "pipe", "pipe"], detached: true });
const toBrowser = browser.stdio[3];
const fromBrowser = browser.stdio[4];
let attacker = null;

function stopAll() {
  try { process.kill(-browser.pid, "SIGKILL"); } catch (error) { /* gone already */ }
  if (attacker !== null) attacker.close();
}
const limit = setTimeout(() => { console.error("mark_page: no answer within 60 s"); stopAll(); process.exit(3); }, 60000);

let nextId = 1;
const waiting = new Map();
const listeners = [];
let received = Buffer.alloc(0);
fromBrowser.on("data", (chunk) => {
  received = Buffer.concat([received, chunk]);
  for (let end; (end = received.indexOf(0)) >= 0;) {
    const message = JSON.parse(received.subarray(0, end).toString("utf8"));
    received = received.subarray(end + 1);
    if (message.id !== undefined && waiting.has(message.id)) {
      const { resolve, reject } = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error))); else resolve(message.result);
    } else if (message.method) {
      listeners.forEach((listener) => listener(message));
    }
  }
});

function send(method, params, sessionId) {
  const id = nextId++;
  const message = { id, method, params: params || {} };
  if (sessionId) message.sessionId = sessionId;
  toBrowser.write(JSON.stringify(message) + "\0");
  return new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page of another origin: every way a page may send a POST elsewhere.
function attackerPage(target) {
  return "<!doctype html><html><body><iframe name=sink></iframe>" +
    "<form id=f method=post target=sink action='" + target + "/marks/start/1'><input name=a value=1></form>" +
    "<script>" +
    "document.getElementById('f').submit();" +
    "fetch('" + target + "/marks/start/2', {method: 'POST', mode: 'no-cors'}).catch(() => {});" +
    "fetch('" + target + "/marks/start/1', {method: 'POST', headers: {'X-Watch-Mark': 'guess'}}).catch(() => {});" +
    "fetch('" + target + "/marks/end', {method: 'POST', mode: 'no-cors', credentials: 'include'}).catch(() => {});" +
    "navigator.sendBeacon('" + target + "/marks/undo');" +
    "navigator.sendBeacon('" + target + "/marks/start/2', new Blob(['x'], {type: 'text/plain'}));" +
    "</script></body></html>";
}

async function main() {
  const consoleLines = [];
  listeners.push((message) => {
    if (message.method === "Log.entryAdded") consoleLines.push(message.params.entry.source + ": " + message.params.entry.text);
    else if (message.method === "Runtime.exceptionThrown") {
      consoleLines.push("exception: " + JSON.stringify(message.params.exceptionDetails.exception || {}));
    }
  });
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  const on = (method, params) => send(method, params, sessionId);
  await on("Page.enable");
  await on("Runtime.enable");
  await on("Log.enable");
  await on("Emulation.setDeviceMetricsOverride", { width: 1200, height: 1100, deviceScaleFactor: 1, mobile: false });
  await on("Page.addScriptToEvaluateOnNewDocument", {
    source: "window.__violations = []; document.addEventListener('securitypolicyviolation'," +
      " (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));" });
  const evaluate = async (expression) =>
    (await on("Runtime.evaluate", { expression, returnByValue: true })).result.value;
  const press = async (key, code, keyCode) => {
    await on("Input.dispatchKeyEvent", { type: "keyDown", key, code, text: key, windowsVirtualKeyCode: keyCode });
    await on("Input.dispatchKeyEvent", { type: "keyUp", key, code, windowsVirtualKeyCode: keyCode });
    await sleep(600);
  };
  const click = async (selector) => {
    const box = JSON.parse(await evaluate("JSON.stringify(document.querySelector('" + selector +
      "').getBoundingClientRect())"));
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2, button: "left", clickCount: 1 };
    await on("Input.dispatchMouseEvent", Object.assign({ type: "mousePressed" }, at));
    await on("Input.dispatchMouseEvent", Object.assign({ type: "mouseReleased" }, at));
    await sleep(600);
  };
  const marking = "document.getElementById('marking').innerText";

  await on("Page.navigate", { url });
  await sleep(2000);
  await on("Page.bringToFront");
  await press("1", "Digit1", 49);
  await click("#mark-buttons button:nth-child(2)");
  await press("0", "Digit0", 48);
  await press("u", "KeyU", 85);
  const marked = await evaluate(marking);
  await on("Page.reload");
  await sleep(2000);
  const reloaded = await evaluate(marking);
  fs.writeFileSync(path.join(folder, "break-file"), "");
  while (!fs.existsSync(path.join(folder, "file-broken"))) await sleep(100);
  await press("1", "Digit1", 49);
  const refused = await evaluate(marking);
  const violations = await evaluate("window.__violations");

  const target = url.replace(/\/$/, "");
  attacker = http.createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html" });
    res.end(attackerPage(target));
  });
  await new Promise((resolve) => attacker.listen(0, "127.0.0.1", resolve));
  fs.writeFileSync(path.join(folder, "attack"), "");
  while (!fs.existsSync(path.join(folder, "file-mended"))) await sleep(100);
  await on("Page.navigate", { url: "http://localhost:" + attacker.address().port + "/" });
  await sleep(3000);
  const attacked = await evaluate("document.readyState");
  process.stdout.write(JSON.stringify({ marked, reloaded, refused, attacked, violations, console: consoleLines }) + "\n");
  await send("Browser.close").catch(() => {});
}

main().then(() => { clearTimeout(limit); stopAll(); process.exit(0); },
  (error) => { console.error("mark_page: " + error.message); clearTimeout(limit); stopAll(); process.exit(2); });
