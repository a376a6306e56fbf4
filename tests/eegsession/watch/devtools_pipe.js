// Headless Chromium driven over its DevTools pipe (fd 3 in, fd 4 out, one
// JSON message per NUL), for the live page's browser scripts: the browser
// started with a profile folder of its own, commands sent and answered as
// promises, events handed to listeners, a tab opened, and the browser stopped.
"use strict";

const { spawn } = require("child_process");

function startBrowser(chromium, profile, width, height, log) {
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--remote-debugging-pipe", "--hide-scrollbars",
    "--user-data-dir=" + profile, "--window-size=" + width + "," + height, "about:blank"];
  if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
  const output = log === undefined ? "ignore" : log;
  const browser = spawn(chromium, args, { stdio: ["ignore", output, output, "pipe", "pipe"], detached: true });
  const toBrowser = browser.stdio[3];
  let nextId = 1;
  const waiting = new Map();
  const listeners = [];
  let received = Buffer.alloc(0);
  browser.stdio[4].on("data", (chunk) => {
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
  function stop() {
    try { process.kill(-browser.pid, "SIGKILL"); } catch (error) { /* gone already */ }
  }
  return { send, listeners, stop };
}

// A new tab of width x height with its page, script and log events on, whose
// page records every Content-Security-Policy violation in window.__violations;
// its commands go through the function returned.
async function watchedTab(send, width, height) {
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  const on = (method, params) => send(method, params, sessionId);
  await on("Page.enable");
  await on("Runtime.enable");
  await on("Log.enable");
  await on("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: false });
  await on("Page.addScriptToEvaluateOnNewDocument", {
    source: "window.__violations = []; document.addEventListener('securitypolicyviolation'," +
      " (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));" });
  return on;
}

module.exports = { startBrowser, watchedTab };
