// The live page's script: follows /events, keeps only the newest state and
// draws it once per animation frame, so a hidden or slow tab never replays
// old states. The markers are fetched when their count changes, the
// intervals when the state counts a change of them. The state's word, colour
// and reason are the server's (they are /state.json's too); the page draws
// them and the charts. Served by eegsession watch from its own origin;
// nothing else is loaded.
"use strict";

(function () {
  const RATE_HZ = 512;
  const WINDOW_SAMPLES = 5120;
  const BANDS = [["delta", 1, 4], ["theta", 4, 8], ["alpha", 8, 13], ["beta", 13, 30], ["gamma", 30, 45]];
  const BAND_COLOURS = ["#e8eefc", "#e9f7e9", "#fff3d6", "#fbe5e5", "#efe6f7"];
  const MAINS = [[49, 51], [59, 61]];
  const SPECTRUM_TOP_HZ = 70;
  const FIXED_SCALE_UV = 100;
  // After this long without a sample the trace and the spectrum are old news.
  const STALE_SECONDS = 2;
  const TRACE_COLOUR = "#1f4fa8", SPECTRUM_COLOUR = "#a8321f", STALE_COLOUR = "#b0b0b0";

  let newest = null;      // the last state received, not yet drawn
  let drawPending = false;
  let markers = [];
  let markersCount = -1;
  let intervalsChanges = -1;
  let intervals = [];
  let source = null;
  let reconnectTimer = null;
  let fixedScale = true;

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

  function clockText(seconds) {
    const whole = Math.floor(seconds);
    const h = Math.floor(whole / 3600), m = Math.floor(whole / 60) % 60, sec = whole % 60;
    const two = (n) => (n < 10 ? "0" : "") + n;
    return (h > 0 ? h + ":" + two(m) : m) + ":" + two(sec);
  }

  // The interval of intervals.txt that the newest sample lies in.
  function intervalNow(state) {
    const t = state.samples_total / RATE_HZ;
    for (const [from, to, name] of intervals) {
      if (t >= Math.min(from, to) && t < Math.max(from, to)) return name;
    }
    return "between intervals";
  }

  function isStale(state) {
    return state.seconds_since_sample !== null && state.seconds_since_sample >= STALE_SECONDS;
  }

  function drawFigures(state) {
    const banner = byId("banner");
    banner.className = state.state;
    text("status", state.state_words);
    text("reason", state.reason);
    text("session", state.session);
    const clock = state.clock;
    text("clock", clock === null ? "\u2013" : clockText(clock.clock_s));
    text("signal", clock === null ? "\u2013" : clockText(clock.signal_s));
    text("dropped", clock === null ? "\u2013" : clock.dropped_s.toFixed(0) + " s (" +
      (clock.clock_s > 0 ? (100 * clock.dropped_s / clock.clock_s).toFixed(0) : "0") + " %)");
    text("interval", state.current_window === 0 ? "\u2013" : intervalNow(state));
    text("window", state.current_window === 0 ? "none yet" : "w" + state.current_window + ", " +
      Math.round(100 * state.samples_in_current / WINDOW_SAMPLES) + " %");
    text("rate", state.rate_hz === null ? "measuring" : state.rate_hz.toFixed(0) + " Hz");
    const last = state.last_marker;
    text("markers", state.markers + (last ? " (last: " + last.window + ", " + last.index + ")" : ""));
    const error = byId("error");
    error.hidden = state.error === null;
    text("error", state.error === null ? "" : state.error);
  }

  // Across the plot, in large grey letters: how old what is drawn is.
  function drawAge(c, area, state) {
    c.fillStyle = "rgba(255, 255, 255, 0.55)";
    c.fillRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
    c.font = "bold 22px sans-serif";
    drawAxisLabel(c, "no sample for " + Math.floor(state.seconds_since_sample) + " s: this is old",
      (area.left + area.right) / 2, (area.top + area.bottom) / 2, "center");
    c.font = "14px sans-serif";
  }

  // The fixed scale of +-100 uV, or the data's own range.
  function traceRange(uv) {
    if (fixedScale) return [-FIXED_SCALE_UV, FIXED_SCALE_UV, 50];
    let low = -50, high = 50;
    for (let k = 0; k < uv.length; k++) {
      if (uv[k] < low) low = uv[k];
      if (uv[k] > high) high = uv[k];
    }
    const step = niceStep(high - low, 4);
    return [Math.floor(low / step) * step, Math.ceil(high / step) * step, step];
  }

  function drawTrace(state) {
    const canvas = canvasContext("trace");
    const c = canvas.context;
    const area = plotArea(canvas);
    const uv = state.signal.uv;
    const [low, high, step] = traceRange(uv);
    const clamp = (value) => Math.min(Math.max(value, low), high);
    const y = (value) => area.bottom - (clamp(value) - low) / (high - low) * (area.bottom - area.top);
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
    const stale = isStale(state);
    c.strokeStyle = stale ? STALE_COLOUR : TRACE_COLOUR;
    c.lineWidth = 1.2;
    c.beginPath();
    for (let k = 0; k < uv.length; k++) {
      const px = x(first + k), py = y(uv[k]);
      if (k === 0) c.moveTo(px, py); else c.lineTo(px, py);
    }
    c.stroke();
    c.lineWidth = 1;
    // Beyond the scale: at its edge, in red.
    c.fillStyle = stale ? STALE_COLOUR : "#d00000";
    for (let k = 0; k < uv.length; k++) {
      if (uv[k] > high || uv[k] < low) c.fillRect(x(first + k) - 1, y(uv[k]) - (uv[k] > high ? 0 : 4), 3, 4);
    }
    if (stale) drawAge(c, area, state);
  }

  function drawSpectrum(state) {
    const canvas = canvasContext("spectrum");
    const c = canvas.context;
    const area = plotArea(canvas);
    const spectrum = state.spectrum;
    const top = SPECTRUM_TOP_HZ;
    const hz = (f) => area.left + (f - 1) / (top - 1) * (area.right - area.left);
    BANDS.forEach(([name, from, to], k) => {
      c.fillStyle = BAND_COLOURS[k];
      c.fillRect(hz(from), area.top, hz(to) - hz(from), area.bottom - area.top);
      if (c.measureText(name).width + 4 <= hz(to) - hz(from)) {
        drawAxisLabel(c, name, (hz(from) + hz(to)) / 2, area.top + 14, "center");
      }
    });
    c.fillStyle = "#f6c2c2";
    MAINS.forEach(([from, to]) => c.fillRect(hz(from), area.top, hz(to) - hz(from), area.bottom - area.top));
    drawAxisLabel(c, "mains", hz(55), area.top + 14, "center");
    [1, 8, 13, 30, 45, 50, 60, 70].forEach((f) => drawAxisLabel(c, f + (f === 1 ? " Hz" : ""), hz(f), canvas.height - 8, "center"));
    if (spectrum === null) {
      drawAxisLabel(c, "waiting for 2 s of signal", (area.left + area.right) / 2, (area.top + area.bottom) / 2, "center");
      text("shares", "");
      return;
    }
    const psd = spectrum.psd;
    const lastBin = Math.min(psd.length - 1, top * 2);
    let low = Infinity, high = -Infinity;
    for (let bin = 2; bin <= lastBin; bin++) {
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
    const stale = isStale(state);
    c.strokeStyle = stale ? STALE_COLOUR : SPECTRUM_COLOUR;
    c.lineWidth = 1.5;
    c.beginPath();
    for (let bin = 2; bin <= lastBin; bin++) {
      const px = hz(bin / 2), py = y(psd[bin]);
      if (bin === 2) c.moveTo(px, py); else c.lineTo(px, py);
    }
    c.stroke();
    c.lineWidth = 1;
    if (stale) drawAge(c, area, state);
    const bands = spectrum.bands;
    const percent = (share) => (share === null ? "n/a" : (100 * share).toFixed(0) + " %");
    text("shares", BANDS.map(([name]) => name + " " + percent(bands["rel_" + name])).join("  ") +
      "   mains " + percent(bands.mains_share) + " of 1\u201361 Hz");
  }

  // One column per pixel: the lowest and highest index of the markers that
  // fall in it, so a day's markers draw as fast as a minute's. The time axis
  // is in minutes of signal, 10 s a marker; the intervals carry their names.
  function drawIndex(state) {
    const canvas = canvasContext("index");
    const c = canvas.context;
    const area = plotArea(canvas);
    // A minute at least, so that the first markers do not fill the chart.
    const count = Math.max(markers.length, 6);
    const x = (k) => area.left + k / count * (area.right - area.left);
    const y = (v) => area.bottom - Math.min(Math.max(v, 0), 1) * (area.bottom - area.top);
    intervals.forEach(([from, to, name]) => {
      const a = x(Math.min(from, to) / 10), b = Math.min(x(Math.max(from, to) / 10), area.right);
      if (a >= area.right) return;
      c.fillStyle = "#f0e6c8";
      c.fillRect(a, area.top, Math.max(1, b - a), area.bottom - area.top);
      c.save();
      c.beginPath(); c.rect(a, area.top, Math.max(1, b - a), area.bottom - area.top); c.clip();
      drawAxisLabel(c, name, a + 3, area.top + 14, "left");
      c.restore();
    });
    c.strokeStyle = "#ddd";
    [0, 0.25, 0.5, 0.75, 1].forEach((v) => {
      c.beginPath(); c.moveTo(area.left, y(v)); c.lineTo(area.right, y(v)); c.stroke();
      drawAxisLabel(c, v.toFixed(2), area.left - 6, y(v) + 5, "right");
    });
    const minutes = count * 10 / 60;
    const step = niceStep(minutes, 6);
    const decimals = Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
    for (let tick = 0; tick * step <= minutes + 1e-9; tick++) {
      const minute = tick * step;
      drawAxisLabel(c, minute.toFixed(decimals) + (tick === 0 ? " min" : ""), x(minute * 6),
        canvas.height - 8, tick === 0 ? "left" : "center");
    }
    c.setLineDash([6, 4]);
    c.strokeStyle = "#7a4d00";
    const { low, high } = state.thresholds;
    [[low, "low"], [high, "high"]].forEach(([v, name]) => {
      c.beginPath(); c.moveTo(area.left, y(v)); c.lineTo(area.right, y(v)); c.stroke();
      drawAxisLabel(c, name + " " + v.toFixed(2), area.right - 4, y(v) - 4, "right");
    });
    c.setLineDash([]);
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
    drawIndex(state);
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
    byId("banner").className = "offline";
    text("status", "eegsession watch is not answering");
    text("reason", "trying again; the recording itself goes on without it");
  }

  function switchScale() {
    fixedScale = !fixedScale;
    text("scale", fixedScale ? "Scale: \u00b1" + FIXED_SCALE_UV + " \u00b5V" : "Scale: the data's range");
    scheduleDraw();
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

  byId("scale").addEventListener("click", switchScale);
  window.addEventListener("resize", scheduleDraw);
  document.addEventListener("visibilitychange", scheduleDraw);
  fetchJson("/state.json", take);
  connect();
})();
