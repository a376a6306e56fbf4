// The live page's script: follows /events, keeps only the newest state and
// draws it once per animation frame, so a hidden or slow tab never replays
// old states. The markers are fetched when their count changes, the
// intervals when the state counts a change of them. Served by eegsession watch from its own origin; nothing else is
// loaded.
"use strict";

(function () {
  const RATE_HZ = 512;
  const WINDOW_SAMPLES = 5120;
  const BANDS = [["delta", 1, 4], ["theta", 4, 8], ["alpha", 8, 13], ["beta", 13, 30], ["gamma", 30, 45]];
  const BAND_COLOURS = ["#e8eefc", "#e9f7e9", "#fff3d6", "#fbe5e5", "#efe6f7"];

  let newest = null;      // the last state received, not yet drawn
  let drawPending = false;
  let markers = [];
  let markersCount = -1;
  let intervalsChanges = -1;
  let intervals = [];
  let source = null;
  let reconnectTimer = null;

  const byId = (id) => document.getElementById(id);

  function text(id, value) {
    const element = byId(id);
    if (element.textContent !== value) element.textContent = value;
  }

  function canvasContext(id) {
    const canvas = byId(id);
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const context = canvas.getContext("2d");
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, canvas.clientWidth, canvas.clientHeight);
    context.font = "14px sans-serif";
    return { context: context, width: canvas.clientWidth, height: canvas.clientHeight };
  }

  // A plot area inside the canvas with room for the axis labels.
  function plotArea(canvas) {
    return { left: 70, top: 10, right: canvas.width - 30, bottom: canvas.height - 28 };
  }

  function niceStep(span, count) {
    const raw = span / count;
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    const scaled = raw / power;
    return (scaled < 1.5 ? 1 : scaled < 3.5 ? 2 : scaled < 7.5 ? 5 : 10) * power;
  }

  function drawAxisLabel(context, label, x, y, align) {
    context.fillStyle = "#333";
    context.textAlign = align;
    context.fillText(label, x, y);
  }

  function describe(state) {
    if (state.current_window === 0 || state.samples_total === 0) {
      return ["waiting", "Waiting for the recorder"];
    }
    const since = state.seconds_since_sample;
    if (since !== null && since >= 2) {
      return ["silent", "No samples for " + Math.floor(since) + " s (poor signal, or the recorder stopped)"];
    }
    return ["recording", "Recording"];
  }

  function drawFigures(state) {
    const [kind, words] = describe(state);
    const status = byId("status");
    status.className = kind;
    text("status", words);
    text("session", state.session);
    text("window", state.current_window === 0 ? "none yet" : "w" + state.current_window);
    text("fill", state.samples_in_current + " (" + Math.round(100 * state.samples_in_current / WINDOW_SAMPLES) + " %)");
    text("rate", state.rate_hz === null ? "measuring" : state.rate_hz.toFixed(0) + " Hz of " + RATE_HZ);
    const last = state.last_marker;
    text("markers", state.markers + (last ? " (last: " + last.window + ", " + last.index + ")" : ""));
    const error = byId("error");
    error.hidden = state.error === null;
    text("error", state.error === null ? "" : state.error);
  }

  function drawTrace(state) {
    const canvas = canvasContext("trace");
    const c = canvas.context;
    const area = plotArea(canvas);
    const uv = state.signal.uv;
    let low = -50, high = 50;
    for (let k = 0; k < uv.length; k++) {
      if (uv[k] < low) low = uv[k];
      if (uv[k] > high) high = uv[k];
    }
    const step = niceStep(high - low, 4);
    low = Math.floor(low / step) * step;
    high = Math.ceil(high / step) * step;
    const y = (value) => area.bottom - (value - low) / (high - low) * (area.bottom - area.top);
    const first = state.signal.first_sample;
    const end = first + uv.length;
    const start = Math.max(0, end - WINDOW_SAMPLES);
    const x = (sample) => area.left + (sample - start) / WINDOW_SAMPLES * (area.right - area.left);
    c.strokeStyle = "#ddd";
    for (let value = low; value <= high + step / 2; value += step) {
      c.beginPath(); c.moveTo(area.left, y(value)); c.lineTo(area.right, y(value)); c.stroke();
      drawAxisLabel(c, value.toFixed(0), area.left - 6, y(value) + 5, "right");
    }
    for (let second = Math.ceil(start / RATE_HZ); second * RATE_HZ <= start + WINDOW_SAMPLES; second++) {
      const at = x(second * RATE_HZ);
      c.beginPath(); c.moveTo(at, area.top); c.lineTo(at, area.bottom); c.stroke();
      drawAxisLabel(c, second + " s", at, canvas.height - 8, "center");
    }
    drawAxisLabel(c, "\u00b5V", 8, area.top + 12, "left");
    c.strokeStyle = "#1f4fa8";
    c.lineWidth = 1.2;
    c.beginPath();
    for (let k = 0; k < uv.length; k++) {
      const px = x(first + k), py = y(uv[k]);
      if (k === 0) c.moveTo(px, py); else c.lineTo(px, py);
    }
    c.stroke();
    c.lineWidth = 1;
  }

  function drawSpectrum(state) {
    const canvas = canvasContext("spectrum");
    const c = canvas.context;
    const area = plotArea(canvas);
    const spectrum = state.spectrum;
    const hz = (f) => area.left + (f - 1) / 44 * (area.right - area.left);
    BANDS.forEach(([name, from, to], k) => {
      c.fillStyle = BAND_COLOURS[k];
      c.fillRect(hz(from), area.top, hz(to) - hz(from), area.bottom - area.top);
      drawAxisLabel(c, name, (hz(from) + hz(to)) / 2, area.top + 14, "center");
    });
    [1, 4, 8, 13, 20, 30, 45].forEach((f) => drawAxisLabel(c, f + " Hz", hz(f), canvas.height - 8, "center"));
    if (spectrum === null) {
      drawAxisLabel(c, "waiting for 2 s of signal", (area.left + area.right) / 2, (area.top + area.bottom) / 2, "center");
      text("shares", "");
      return;
    }
    const psd = spectrum.psd;
    let low = Infinity, high = -Infinity;
    for (let bin = 2; bin <= 90; bin++) {
      if (psd[bin] > 0) { low = Math.min(low, psd[bin]); high = Math.max(high, psd[bin]); }
    }
    if (!(low < high)) { low = 1e-3; high = 1; }
    // Six decades at most: a flat stretch would push the floor towards zero.
    const highDecade = Math.ceil(Math.log10(high));
    const lowDecade = Math.max(Math.floor(Math.log10(low)), highDecade - 6);
    const y = (p) => area.bottom - (Math.log10(Math.max(p, Math.pow(10, lowDecade))) - lowDecade) /
      Math.max(1, highDecade - lowDecade) * (area.bottom - area.top);
    c.strokeStyle = "#ccc";
    for (let decade = lowDecade; decade <= highDecade; decade++) {
      c.beginPath(); c.moveTo(area.left, y(Math.pow(10, decade))); c.lineTo(area.right, y(Math.pow(10, decade))); c.stroke();
      drawAxisLabel(c, "1e" + decade, area.left - 6, y(Math.pow(10, decade)) + 5, "right");
    }
    c.strokeStyle = "#a8321f";
    c.lineWidth = 1.5;
    c.beginPath();
    for (let bin = 2; bin <= 90; bin++) {
      const px = hz(bin / 2), py = y(psd[bin]);
      if (bin === 2) c.moveTo(px, py); else c.lineTo(px, py);
    }
    c.stroke();
    c.lineWidth = 1;
    const bands = spectrum.bands;
    text("shares", BANDS.map(([name]) => {
      const share = bands["rel_" + name];
      return name + " " + (share === null ? "n/a" : (100 * share).toFixed(0) + " %");
    }).join("   "));
  }

  // One column per pixel: the lowest and highest index of the markers that
  // fall in it, so a day's markers draw as fast as a minute's.
  function drawIndex() {
    const canvas = canvasContext("index");
    const c = canvas.context;
    const area = plotArea(canvas);
    const count = Math.max(markers.length, 1);
    const x = (k) => area.left + k / count * (area.right - area.left);
    const y = (v) => area.bottom - Math.min(Math.max(v, 0), 1) * (area.bottom - area.top);
    c.fillStyle = "#f0e6c8";
    intervals.forEach(([from, to]) => {
      const a = x(Math.min(from, to) / 10), b = x(Math.max(from, to) / 10);
      c.fillRect(a, area.top, Math.max(1, b - a), area.bottom - area.top);
    });
    c.strokeStyle = "#ddd";
    [0, 0.25, 0.5, 0.75, 1].forEach((v) => {
      c.beginPath(); c.moveTo(area.left, y(v)); c.lineTo(area.right, y(v)); c.stroke();
      drawAxisLabel(c, v.toFixed(2), area.left - 6, y(v) + 5, "right");
    });
    drawAxisLabel(c, markers.length + " markers, 10 s each", area.right, canvas.height - 8, "right");
    const columns = Math.max(1, Math.floor(area.right - area.left));
    const lows = new Array(columns).fill(Infinity), highs = new Array(columns).fill(-Infinity);
    for (let k = 0; k < markers.length; k++) {
      const value = markers[k][1];
      if (value === null || value < 0) continue;
      const column = Math.min(columns - 1, Math.floor(k / count * columns));
      if (value < lows[column]) lows[column] = value;
      if (value > highs[column]) highs[column] = value;
    }
    // A few markers get dots seen from across the room; a day's, one bar a pixel column.
    const dot = Math.min(8, Math.max(3, (area.right - area.left) / count / 2));
    c.fillStyle = "#2d6a2d";
    for (let column = 0; column < columns; column++) {
      if (lows[column] > highs[column]) continue;
      const top = y(highs[column]), bottom = y(lows[column]);
      c.fillRect(area.left + column - dot / 2 + 1, top - dot / 2, dot, bottom - top + dot);
    }
  }

  function draw() {
    drawPending = false;
    const state = newest;
    if (state === null) return;
    drawFigures(state);
    drawTrace(state);
    drawSpectrum(state);
    drawIndex();
  }

  function scheduleDraw() {
    if (!drawPending) {
      drawPending = true;
      window.requestAnimationFrame(draw);
    }
  }

  function fetchJson(path, use) {
    fetch(path, { cache: "no-store", credentials: "same-origin" })
      .then((response) => (response.ok ? response.json() : null))
      .then((value) => { if (value !== null) { use(value); scheduleDraw(); } })
      .catch(() => {});
  }

  function take(state) {
    newest = state;
    if (state.markers !== markersCount) {
      markersCount = state.markers;
      fetchJson("/markers.json", (value) => { markers = value; });
    }
    if (state.intervals_changes !== intervalsChanges) {
      intervalsChanges = state.intervals_changes;
      fetchJson("/intervals.json", (value) => { intervals = value; });
    }
    scheduleDraw();
  }

  function offline() {
    const status = byId("status");
    status.className = "offline";
    text("status", "eegsession watch is not answering; trying again");
  }

  function connect() {
    reconnectTimer = null;
    if (source !== null) source.close();
    source = new EventSource("/events");
    source.addEventListener("state", (event) => {
      try { take(JSON.parse(event.data)); } catch (error) { /* a broken event: wait for the next */ }
    });
    source.onerror = () => {
      offline();
      if (source.readyState === EventSource.CLOSED && reconnectTimer === null) {
        reconnectTimer = window.setTimeout(connect, 1000);
      }
    };
  }

  window.addEventListener("resize", scheduleDraw);
  document.addEventListener("visibilitychange", scheduleDraw);
  fetchJson("/state.json", take);
  connect();
})();
