// Drives headless Chromium over its DevTools pipe (devtools_pipe.js) to
// play another site's page against the live page: one tab, a page of
// another origin, keeps re-opening no-cors requests to /events; a second tab
// follows a link from another origin to the page itself, and after a few
// seconds its text is read, to see that the page is served and answering.
//   node cross_site_page.js CHROMIUM URL FOLDER
// FOLDER/attack.html and FOLDER/link.html are written here. Prints one JSON
// object: {"text": ..., "attackerRequests": N}. Ends itself after 40 s.
"use strict";

const fs = require("fs");
const path = require("path");
const { startBrowser } = require("./devtools_pipe.js");

const [chromium, url, folder] = process.argv.slice(2);
// By both loopback names, so that the browser's six connections a host do
// not bound the attack; the answers are kept, so that their streams stay open.
const address = new URL(url);
const events = ["127.0.0.1", "localhost"].map((name) => "http://" + name + ":" + address.port + "/events");
fs.writeFileSync(path.join(folder, "attack.html"),
  "<!DOCTYPE html><script>\nwindow.sent = 0;\nwindow.kept = [];\nconst events = " + JSON.stringify(events) + ";\n" +
  "function again() {\n  for (const target of events) {\n    window.sent++;\n" +
  "    fetch(target, { mode: 'no-cors', cache: 'no-store' }).then((r) => window.kept.push(r), () => {});\n" +
  "  }\n  setTimeout(again, 200);\n}\nagain();\n</script>\n");
fs.writeFileSync(path.join(folder, "link.html"),
  "<!DOCTYPE html><a id=go href=" + JSON.stringify(url) + ">the page</a>\n" +
  "<script>setTimeout(() => document.getElementById('go').click(), 300);</script>\n");

const log = fs.openSync(path.join(folder, "chromium.log"), "w");
const browser = startBrowser(chromium, path.join(folder, "profile"), 1200, 1100, log);
const send = browser.send;

function stopBrowser() {
  browser.stop();
}
const limit = setTimeout(() => { console.error("cross_site_page: no answer within 40 s"); stopBrowser(); process.exit(3); }, 40000);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function tab(page) {
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  const on = (method, params) => send(method, params, sessionId);
  await on("Page.enable");
  await on("Runtime.enable");
  await on("Page.navigate", { url: page });
  return async (expression) => (await on("Runtime.evaluate", { expression, returnByValue: true })).result.value;
}

async function main() {
  const attacker = await tab("file://" + path.join(folder, "attack.html"));
  await sleep(3000);
  const linked = await tab("file://" + path.join(folder, "link.html"));
  await sleep(5000);
  const text = await linked("document.body.innerText");
  const address = await linked("location.href");
  const attackerRequests = await attacker("window.sent");
  process.stdout.write(JSON.stringify({ text, address, attackerRequests }) + "\n");
  await send("Browser.close").catch(() => {});
}

main().then(() => { clearTimeout(limit); stopBrowser(); process.exit(0); },
  (error) => { console.error("cross_site_page: " + error.message); clearTimeout(limit); stopBrowser(); process.exit(2); });
