// The marking section of the live page: a button a condition, End and Undo,
// with the keys 1 to 9, 0 and U while the page has the focus. A mark is
// shown only once the server has answered that it is on the disk; the
// marks themselves always come from the server (/marks.json), so every tab,
// a reloaded page and a restarted watch show the same. The marked spans are
// shaded on the signal and index panels, on canvases of their own laid over
// them. Served by eegsession watch from its own origin; nothing else is
// loaded.
"use strict";

(function () {
  const RATE_HZ = 512;
  const WINDOW_SAMPLES = 5120;
  const POLL_MS = 1000;
  const SLOW_POLL_MS = 5000;
  const SHADE = "rgba(60, 80, 220, 0.20)";
  const LABEL = "#2a3590";

  const byId = (id) => document.getElementById(id);
  const secretElement = document.querySelector('meta[name="watch-mark"]');
  const secret = secretElement ? secretElement.content : "";

  let marks = null;          // the last /marks.json
  let markersCount = 0;      // of markers.txt, for the index panel
  let intervals = [];        // of intervals.txt, so a span written there is drawn once
  let pending = false;
  let built = false;

  function seconds(samples) { return (samples / RATE_HZ).toFixed(1); }

  function say(text, refused) {
    const element = byId("mark-message");
    element.hidden = text === "";
    element.className = refused ? "refused" : "said";
    element.textContent = text;
  }

  function build(state) {
    const buttons = byId("mark-buttons");
    state.conditions.forEach((name, k) => {
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.path = "/marks/start/" + (k + 1);
      button.dataset.key = String(k + 1);
      button.textContent = (k + 1) + "  " + name;
      buttons.appendChild(button);
    });
    [["/marks/end", "0", "0  End"], ["/marks/undo", "u", "U  Undo"]].forEach(([path, key, label]) => {
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.path = path;
      button.dataset.key = key;
      button.textContent = label;
      button.className = "control";
      buttons.appendChild(button);
    });
    buttons.addEventListener("click", (event) => {
      const button = event.target.closest("button");
      if (button) send(button.dataset.path);
    });
    const warnings = byId("mark-warnings");
    warnings.textContent = state.warnings.join("; ");
    warnings.hidden = state.warnings.length === 0;
    byId("marking").hidden = false;
    built = true;
    showFocus();
  }

  function showFocus() {
    byId("mark-keys").textContent = document.hasFocus()
      ? "Keys 1 to " + marks.conditions.length + ", 0 (End) and U (Undo) mark while this page has the focus."
      : "The keys act only while this page has the focus: click on it to mark with them.";
  }

  function showRunning() {
    const running = marks.running;
    const element = byId("mark-running");
    if (running === null) {
      element.textContent = "No condition running";
      element.className = "idle";
      return;
    }
    const signal = Math.max(0, marks.samples - running.start) / RATE_HZ;
    const started = Date.parse(running.clock);
    const clock = isNaN(started) ? null : Math.max(0, (Date.now() - started) / 1000);
    element.className = "running";
    element.textContent = running.key + "  " + running.condition + ": since " + seconds(running.start) +
      " s of signal, for " + signal.toFixed(1) + " s of signal" +
      (clock === null ? "" : " and " + clock.toFixed(1) + " s of the clock");
  }

  function showSpans() {
    const body = byId("mark-spans").tBodies[0];
    while (body.rows.length > 0) body.deleteRow(0);
    marks.spans.forEach((span) => {
      const row = body.insertRow();
      [span.condition, seconds(span.start), seconds(span.end), seconds(span.end - span.start)]
        .forEach((value) => { row.insertCell().textContent = value; });
    });
    byId("mark-spans").hidden = marks.spans.length === 0;
  }

  // Canvases over the signal and the index panels, the same size as theirs.
  function overlayOf(id) {
    const panel = byId(id);
    let overlay = byId(id + "-marks");
    if (overlay === null) {
      overlay = document.createElement("canvas");
      overlay.id = id + "-marks";
      overlay.className = "mark-overlay";
      overlay.setAttribute("aria-hidden", "true");
      panel.parentNode.classList.add("marked-panel");
      panel.parentNode.appendChild(overlay);
    }
    overlay.style.left = (panel.offsetLeft + panel.clientLeft) + "px";
    overlay.style.top = (panel.offsetTop + panel.clientTop) + "px";
    overlay.style.width = panel.clientWidth + "px";
    overlay.style.height = panel.clientHeight + "px";
    const ratio = window.devicePixelRatio || 1;
    overlay.width = Math.max(1, Math.round(panel.clientWidth * ratio));
    overlay.height = Math.max(1, Math.round(panel.clientHeight * ratio));
    const context = overlay.getContext("2d");
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, panel.clientWidth, panel.clientHeight);
    context.font = "14px sans-serif";
    // The plot area the page's own drawing leaves inside the canvas.
    return { context: context, left: 70, top: 10, right: panel.clientWidth - 30, bottom: panel.clientHeight - 28 };
  }

  function inIntervals(span) {
    const from = Math.ceil(span.start / RATE_HZ), to = Math.floor(span.end / RATE_HZ);
    return intervals.some(([start, end, name]) => start === from && end === to && name === span.condition);
  }

  function shade(area, from, to, span) {
    const a = Math.max(area.left, from), b = Math.min(area.right, to);
    if (b <= a) return;
    const c = area.context;
    if (!inIntervals(span)) {
      c.fillStyle = SHADE;
      c.fillRect(a, area.top, Math.max(1, b - a), area.bottom - area.top);
    }
    c.fillStyle = LABEL;
    c.textAlign = "left";
    c.save();
    c.beginPath();
    c.rect(a, area.top, b - a, area.bottom - area.top);
    c.clip();
    c.fillText(span.condition, a + 4, area.top + 16);
    c.restore();
  }

  function allSpans() {
    const spans = marks.spans.slice();
    if (marks.running !== null) spans.push(Object.assign({ end: marks.samples }, marks.running));
    return spans;
  }

  function drawShades() {
    const spans = allSpans();
    const trace = overlayOf("trace");
    const end = marks.samples, start = Math.max(0, end - WINDOW_SAMPLES);
    const xTrace = (sample) => trace.left + (sample - start) / WINDOW_SAMPLES * (trace.right - trace.left);
    spans.forEach((span) => shade(trace, xTrace(span.start), xTrace(span.end), span));
    const index = overlayOf("index");
    const count = Math.max(markersCount, 1);
    const xIndex = (sample) => index.left + sample / WINDOW_SAMPLES / count * (index.right - index.left);
    spans.forEach((span) => shade(index, xIndex(span.start), xIndex(span.end), span));
  }

  function take(state) {
    marks = state;
    if (!built) build(state);
    showRunning();
    showSpans();
    drawShades();
  }

  function answerOf(response) {
    const type = response.headers.get("Content-Type") || "";
    return (type.indexOf("application/json") === 0 ? response.json() : response.text().then((text) => ({ text: text })))
      .then((body) => ({ status: response.status, body: body }));
  }

  function send(path) {
    if (pending || marks === null) return;
    pending = true;
    say("Marking\u2026", false);
    fetch(path, { method: "POST", headers: { "X-Watch-Mark": secret }, cache: "no-store", credentials: "same-origin" })
      .then(answerOf)
      .then(({ status, body }) => {
        if (body.conditions !== undefined) take(body);
        const words = body.message !== undefined && body.message !== null ? body.message : (body.text || "").trim();
        if (status === 200) say(words, false);
        else say("Not marked: " + (words || "the server answered " + status), true);
      })
      .catch(() => say("Not marked: eegsession watch is not answering", true))
      .then(() => { pending = false; });
  }

  function poll() {
    fetch("/marks.json", { cache: "no-store", credentials: "same-origin" })
      .then((response) => (response.ok ? response.json() : null))
      .then((state) => { if (state !== null) take(state); })
      .catch(() => {});
  }

  function pollSlowly() {
    fetch("/markers.json", { cache: "no-store", credentials: "same-origin" })
      .then((response) => (response.ok ? response.json() : null))
      .then((value) => { if (value !== null) markersCount = value.length; })
      .catch(() => {});
    fetch("/intervals.json", { cache: "no-store", credentials: "same-origin" })
      .then((response) => (response.ok ? response.json() : null))
      .then((value) => { if (value !== null) intervals = value; })
      .catch(() => {});
  }

  document.addEventListener("keydown", (event) => {
    if (!built || event.ctrlKey || event.altKey || event.metaKey || event.repeat) return;
    const key = event.key.toLowerCase();
    if (!/^[0-9u]$/.test(key)) return;
    const button = byId("mark-buttons").querySelector('button[data-key="' + key + '"]');
    if (button === null) return;
    event.preventDefault();
    send(button.dataset.path);
  });
  window.addEventListener("focus", () => { if (built) showFocus(); });
  window.addEventListener("blur", () => { if (built) showFocus(); });
  window.addEventListener("resize", () => { if (marks !== null) drawShades(); });

  if (secret === "") return;  // a watch without --conditions: no marking
  poll();
  pollSlowly();
  window.setInterval(poll, POLL_MS);
  window.setInterval(pollSlowly, SLOW_POLL_MS);
})();
