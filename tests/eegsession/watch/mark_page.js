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

const fs = require("fs");
const http = require("http");
const path = require("path");
const { startBrowser, watchedTab } = require("./devtools_pipe.js");

const [chromium, url, folder] = process.argv.slice(2);
const log = fs.openSync(path.join(folder, "chromium.log"), "w");
const browser = startBrowser(chromium, path.join(folder, "profile"), 1200, 1100, log);
const send = browser.send;
const listeners = browser.listeners;
let attacker = null;

function stopAll() {
  browser.stop();
  if (attacker !== null) attacker.close();
}
const limit = setTimeout(() => { console.error("mark_page: no answer within 60 s"); stopAll(); process.exit(3); }, 60000);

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
  const on = await watchedTab(send, 1200, 1100);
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
