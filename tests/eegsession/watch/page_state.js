// Looks at the live page as a person at a 1366 x 768 screen would: loads it
// in headless Chromium over the DevTools pipe (fd 3 in, fd 4 out, one JSON
// message per NUL), waits WAIT_MS by the wall clock and takes its picture.
//   node page_state.js CHROMIUM URL PICTURE.png WAIT_MS
// Prints one JSON object: the banner's words, reason and class, the page's
// scrolling sizes against the window's, the figures' text, and any console
// exceptions. Ends itself after 40 s whatever happens.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { startBrowser } = require("./devtools_pipe.js");

const [chromium, url, picture, waitText] = process.argv.slice(2);
const WIDTH = 1366, HEIGHT = 768;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "page-state-"));
const browser = startBrowser(chromium, profile, WIDTH, HEIGHT);
const send = browser.send;
const exceptions = [];
browser.listeners.push((message) => {
  if (message.method === "Runtime.exceptionThrown") exceptions.push(JSON.stringify(message.params.exceptionDetails));
});

function stopBrowser() {
  browser.stop();
  try { fs.rmSync(profile, { recursive: true, force: true }); } catch (error) { /* left */ }
}
const limit = setTimeout(() => { console.error("page_state: no answer within 40 s"); stopBrowser(); process.exit(3); }, 40000);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  const on = (method, params) => send(method, params, sessionId);
  await on("Page.enable");
  await on("Runtime.enable");
  await on("Emulation.setDeviceMetricsOverride", { width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, mobile: false });
  await on("Page.navigate", { url });
  await sleep(Number(waitText));
  const evaluate = async (expression) =>
    (await on("Runtime.evaluate", { expression, returnByValue: true })).result.value;
  const seen = await evaluate("JSON.stringify({" +
    "words: document.getElementById('status').textContent," +
    "reason: document.getElementById('reason').textContent," +
    "kind: document.getElementById('banner').className," +
    "figures: document.querySelector('.figures').innerText," +
    "shares: document.getElementById('shares').textContent," +
    "scrollHeight: document.documentElement.scrollHeight, scrollWidth: document.documentElement.scrollWidth," +
    "innerHeight: window.innerHeight, innerWidth: window.innerWidth," +
    "indexBottom: document.getElementById('index').getBoundingClientRect().bottom," +
    "indexHeight: document.getElementById('index').getBoundingClientRect().height})");
  const { data } = await on("Page.captureScreenshot", { format: "png" });
  fs.writeFileSync(picture, Buffer.from(data, "base64"));
  const result = JSON.parse(seen);
  result.exceptions = exceptions;
  process.stdout.write(JSON.stringify(result) + "\n");
  await send("Browser.close").catch(() => {});
}

main().then(() => { clearTimeout(limit); stopBrowser(); process.exit(0); },
  (error) => { console.error("page_state: " + error.message); clearTimeout(limit); stopBrowser(); process.exit(2); });
