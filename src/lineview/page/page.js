"use strict";
// The line view's page: draws everything from the summary document, first
// from the copy embedded in the page, then (when served) from
// /api/summary every two seconds. Every text from the log or the ledger
// goes into the page as text (textContent), never as markup.
(function () {
  const SVG = "http://www.w3.org/2000/svg";
  const COLORS = ["#4fc3f7", "#ffb74d", "#aed581", "#f06292", "#ba68c8", "#4db6ac", "#fff176", "#90a4ae",
                  "#e57373", "#7986cb", "#a1887f", "#81c784"];

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }
  function clear(e) { while (e.firstChild) e.removeChild(e.firstChild); return e; }
  function pct(x) { return x === null || x === undefined ? "–" : (100 * x).toFixed(1) + "\u00a0%"; }
  function num(x, digits) { return x === null || x === undefined ? "–" : Number(x).toFixed(digits || 0); }
  function age(s) {
    if (s === null || s === undefined) return "";
    if (s < 0) s = 0;
    if (s < 60) return s + " s ago";
    if (s < 3600) return Math.floor(s / 60) + " min ago";
    const h = Math.floor(s / 3600);
    return h + " h " + Math.floor((s % 3600) / 60) + " min ago";
  }
  function clock(iso) {
    if (!iso) return "";
    const d = new Date(iso);
    if (isNaN(d.getTime())) return iso;
    return d.toLocaleTimeString([], { hour: "2-digit", minute: "2-digit", second: "2-digit" });
  }
  function figure(parent, value, label) {
    const f = el("div", "figure");
    f.appendChild(el("span", "value", value));
    f.appendChild(el("span", "label", label));
    parent.appendChild(f);
  }
  function table(t, head, rows, emptyText) {
    clear(t);
    const tr = el("tr");
    head.forEach(h => tr.appendChild(el("th", null, h)));
    t.appendChild(tr);
    if (rows.length === 0) {
      const r = el("tr");
      const td = el("td", "empty", emptyText);
      td.colSpan = head.length;
      r.appendChild(td);
      t.appendChild(r);
    }
    rows.forEach(cells => {
      const r = el("tr", cells.cls);
      cells.forEach(c => {
        const td = typeof c === "object" && c !== null ? el("td", c.cls, c.text) : el("td", null, c);
        r.appendChild(td);
      });
      t.appendChild(r);
    });
  }

  function drawFigures(d) {
    const f = clear(document.getElementById("figures"));
    figure(f, num(d.last_hour.boards_per_hour), "boards in the last hour");
    figure(f, num(d.shift.boards_per_hour, 1), "boards per hour this shift");
    figure(f, num(d.shift.boards), "boards this shift");
    figure(f, pct(d.shift.first_pass_yield), "first-pass yield this shift");
    figure(f, num(d.boards) + " / " + pct(d.first_pass_yield), "boards in the log / first-pass yield");
    figure(f, num(d.unreadable_lines), "unreadable lines");
    const n = clear(document.getElementById("notices"));
    if (d.ledger && d.ledger.state === "unreachable") n.appendChild(el("span", "notice bad", "ledger unreachable"));
    if (d.ledger && d.ledger.state === "connecting") n.appendChild(el("span", "notice", "ledger: connecting"));
    if (!d.caught_up) n.appendChild(el("span", "notice", "reading the log…"));
    (d.logs || []).forEach(l => { if (l.problem) n.appendChild(el("span", "notice bad", l.path + " " + l.problem)); });
    if (window.lineViewDown) n.appendChild(el("span", "notice bad", "the line view server does not answer"));
  }

  function drawTiles(d) {
    const box = clear(document.getElementById("stations"));
    if (d.stations.length === 0) box.appendChild(el("div", "empty", "No station has logged a board yet."));
    d.stations.forEach(s => {
      const last = s.last;
      const verdict = last ? last.verdict : "–";
      const cls = s.state === "idle" ? "idle" : (verdict === "PASS" ? "pass" : "fail");
      const t = el("div", "tile " + cls);
      t.appendChild(el("div", "host", s.host));
      t.appendChild(el("div", "verdict " + (verdict === "PASS" ? "pass" : "fail"), verdict));
      if (last) {
        t.appendChild(el("div", "detail", [last.model, last.mac].filter(Boolean).join("  ")));
        t.appendChild(el("div", "detail", last.sn ? "SN " + last.sn : ""));
        if (verdict === "FAIL") t.appendChild(el("div", "detail", "status " + last.status + " " + last.status_name));
        t.appendChild(el("div", "detail", age(last.age_s)));
      }
      t.appendChild(el("div", "state", (s.state === "idle" ? "idle · " : "") + s.boards_per_hour + " boards/h · " +
                                       s.boards + " boards · FPY " + pct(s.first_pass_yield)));
      box.appendChild(t);
    });
  }

  function drawChart(d) {
    const box = clear(document.getElementById("chart"));
    const c = d.chart;
    const W = 900, H = 240, L = 40, B = 24, T = 10, R = 10;
    const svg = document.createElementNS(SVG, "svg");
    svg.setAttribute("viewBox", "0 0 " + W + " " + H);
    svg.setAttribute("role", "img");
    let max = 1;
    // One stacked bar per ten minutes: a station's share in its colour.
    const totals = new Array(c.buckets).fill(0);
    c.series.forEach(s => s.counts.forEach((v, i) => { totals[i] += v; }));
    max = Math.max(1, ...totals);
    const n = Math.max(c.buckets, 1);
    const slot = (W - L - R) / n;
    const x = i => L + slot * i;
    const y = v => H - B - (H - B - T) * v / max;
    const line = (x1, y1, x2, y2) => {
      const l = document.createElementNS(SVG, "line");
      l.setAttribute("x1", x1); l.setAttribute("y1", y1); l.setAttribute("x2", x2); l.setAttribute("y2", y2);
      l.setAttribute("class", "axis");
      svg.appendChild(l);
    };
    const text = (tx, ty, s, anchor) => {
      const e = document.createElementNS(SVG, "text");
      e.setAttribute("x", tx); e.setAttribute("y", ty);
      if (anchor) e.setAttribute("text-anchor", anchor);
      e.textContent = s;
      svg.appendChild(e);
    };
    line(L, H - B, W - R, H - B);
    line(L, T, L, H - B);
    text(L - 6, y(max) + 5, String(max), "end");
    text(L - 6, H - B, "0", "end");
    const start = new Date(c.start).getTime();
    for (let i = 0; i < c.buckets; i++) {
      const t = new Date(start + i * c.bucket_minutes * 60000);
      if (t.getMinutes() === 0 && (c.buckets <= 36 || t.getHours() % 2 === 0)) {
        line(x(i), H - B, x(i), H - B + 4);
        text(x(i), H - 6, t.toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" }), "middle");
      }
    }
    const base = new Array(c.buckets).fill(0);
    c.series.forEach((s, k) => {
      s.counts.forEach((v, i) => {
        if (!v) return;
        const r = document.createElementNS(SVG, "rect");
        r.setAttribute("x", x(i) + slot * 0.1);
        r.setAttribute("width", Math.max(slot * 0.8, 1));
        r.setAttribute("y", y(base[i] + v));
        r.setAttribute("height", y(base[i]) - y(base[i] + v));
        r.setAttribute("fill", COLORS[k % COLORS.length]);
        svg.appendChild(r);
        base[i] += v;
      });
    });
    box.appendChild(svg);
    const legend = el("div", "legend");
    c.series.forEach((s, k) => {
      const item = el("span", null, s.host);
      item.style.setProperty("--swatch", COLORS[k % COLORS.length]);
      legend.appendChild(item);
    });
    box.appendChild(legend);
  }

  function identity(r) {
    if (!r.identity) return "";
    return (r.identity.mac || "") + " " + r.identity.state;
  }

  function drawTables(d) {
    table(document.getElementById("failures"), ["status", "name", "count"],
          d.failures.map(f => [{ text: f.status, cls: "num" }, f.name, { text: f.count, cls: "num" }]), "No failures.");
    table(document.getElementById("last-failures"), ["time", "station", "status", "identity"],
          d.last_failures.map(r => [clock(r.time), r.station, r.status + " " + r.status_name, identity(r)]),
          "No failures.");
    table(document.getElementById("identities"), ["source", "left", "per hour", "lasts"],
          d.identities_left.map(i => {
            const row = [i.source, { text: num(i.left), cls: "num" }, { text: num(i.per_hour, 1), cls: "num" },
                         i.hours_left === null ? "–" : num(i.hours_left, 1) + " h"];
            row.cls = i.level === "red" ? "red" : i.level === "amber" ? "amber" : "";
            return row;
          }), "No identities handed out yet.");
    table(document.getElementById("boards"),
          ["time", "station", "model", "mode", "MAC", "serial number", "status", "duration"],
          d.recent.map(r => [clock(r.time), r.station, r.model, r.mode, r.mac, r.sn,
                             { text: r.verdict + (r.status ? " " + r.status + " " + r.status_name : "") +
                                     (r.retry ? " (retry)" : "") + (r.rework ? " (rework of " + r.rework + ")" : ""),
                               cls: r.verdict === "PASS" ? "pass" : "fail" },
                             { text: r.duration_s === null ? "–" : num(r.duration_s, 2) + " s", cls: "num" }]),
          "No boards yet.");
  }

  function draw(d) {
    drawFigures(d);
    drawTiles(d);
    drawChart(d);
    drawTables(d);
    document.getElementById("footer").textContent =
        (d.live ? "Live, updated " : "Snapshot of ") + clock(d.now) + " · shift since " + clock(d.shift.start) +
        " · " + d.runs + " runs, " + d.other_lines + " other lines";
    document.body.dataset.rendered = d.now;
  }

  const first = JSON.parse(document.getElementById("line-data").textContent);
  draw(first);
  document.body.dataset.polls = "0";
  if (first.live) {
    let busy = false;
    setInterval(() => {
      if (busy) return;
      busy = true;
      fetch("api/summary", { cache: "no-store" })
        .then(r => { if (!r.ok) throw new Error(r.status); return r.json(); })
        .then(d => {
          window.lineViewDown = false;
          draw(d);
          document.body.dataset.polls = String(Number(document.body.dataset.polls) + 1);
        })
        .catch(() => { window.lineViewDown = true; })
        .finally(() => { busy = false; });
    }, 2000);
  }
})();
