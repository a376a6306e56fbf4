// Drives headless Chromium over its DevTools pipe (fd 3 in, fd 4 out, one
// JSON message per NUL) to look at the live page as a person would: load it,
// wait by the wall clock, take the trace's picture twice 3 s apart, and
// read the page's text and every Content-Security-Policy report.
//   node live_page.js CHROMIUM URL FOLDER
// Writes trace-1.png, trace-2.png and page.png into FOLDER; then writes
// FOLDER/stop-server, waits for FOLDER/server-back (the test has started the
// server again meanwhile) and gives the page 6 s to reconnect by itself.
// Prints one JSON object: {"text": ..., "textAfter": ..., "violations": [...],
// "console": [...]}.
// Ends itself after 60 s whatever happens.
"use strict";

const fs = require("fs");
const path = require("path");
const { startBrowser, watchedTab } = require("./devtools_pipe.js");

const [chromium, url, folder] = process.argv.slice(2);
const log = fs.openSync(path.join(folder, "chromium.log"), "w");
const { send, listeners, stop: stopBrowser } = startBrowser(chromium, path.join(folder, "profile"), 1200, 1100, log);
const limit = setTimeout(() => { console.error("live_page: no answer within 60 s"); stopBrowser(); process.exit(3); }, 60000);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  const consoleLines = [];
  const violations = [];
  listeners.push((message) => {
    if (message.method === "Log.entryAdded") {
      const entry = message.params.entry;
      consoleLines.push(entry.source + ": " + entry.text);
      if (/Content Security Policy/i.test(entry.text)) violations.push(entry.text);
    } else if (message.method === "Runtime.exceptionThrown") {
      consoleLines.push("exception: " + JSON.stringify(message.params.exceptionDetails.exception || {}));
    }
  });
  const on = await watchedTab(send, 1200, 1100);
  await on("Page.navigate", { url });
  await sleep(2000);
  const evaluate = async (expression) =>
    (await on("Runtime.evaluate", { expression, returnByValue: true })).result.value;
  const rect = await evaluate("JSON.stringify(document.getElementById('trace').getBoundingClientRect())");
  const box = JSON.parse(rect);
  const clip = { x: box.x, y: box.y, width: box.width, height: box.height, scale: 1 };
  const shot = async (name, options) => {
    const { data } = await on("Page.captureScreenshot", Object.assign({ format: "png" }, options));
    fs.writeFileSync(path.join(folder, name), Buffer.from(data, "base64"));
  };
  await shot("trace-1.png", { clip });
  await sleep(3000);
  await shot("trace-2.png", { clip });
  await shot("page.png", {});
  const text = await evaluate("document.body.innerText");
  fs.writeFileSync(path.join(folder, "stop-server"), "");
  while (!fs.existsSync(path.join(folder, "server-back"))) await sleep(100);
  await sleep(6000);
  const textAfter = await evaluate("document.body.innerText");
  const reported = await evaluate("window.__violations");
  process.stdout.write(JSON.stringify({ text, textAfter, violations: violations.concat(reported || []),
    console: consoleLines }) + "\n");
  await send("Browser.close").catch(() => {});
}

main().then(() => { clearTimeout(limit); stopBrowser(); process.exit(0); },
  (error) => { console.error("live_page: " + error.message); clearTimeout(limit); stopBrowser(); process.exit(2); });
