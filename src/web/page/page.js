// The page of the course: runs the program (daktilorama.js / .wasm) on the canvas,
// hands it the keys, plays its tone, and writes a learner's own practice file into
// its working folder. The program draws only when something changed and waits for
// keys and timers without running: this page has no animation loop. Every result
// the course shows is kept in the browser's local storage and shown under the screen.
// The screen fits the page's width; a frame around it lights red while a wrong key's
// tone sounds; a service worker (sw.js) keeps the site for visits without a network.
'use strict';
(() => {
  const W = 640;
  const H = 400;
  const canvas = document.getElementById('screen');
  const ctx = canvas.getContext('2d', {alpha: false});
  const below = document.getElementById('below');
  const fileInput = document.getElementById('file');
  const asSelect = document.getElementById('as');
  const fileMsg = document.getElementById('file-msg');

  // What the tests and the benchmark read.
  const stats = {frames: 0, firstFrameMs: 0, lastFrameMs: 0, starts: 0, results: 0};
  window.dkStats = stats;

  // -- Layout: the screen's size and its frame -------------------------------
  // A page 640 pixels wide or more: the largest whole scale that fits, centred; pixels
  // stay square. A narrower page: the screen as wide as the page, in its proportions;
  // a page too low for it (a phone held sideways): as high as the page. Such a
  // reduced screen has a whole number of the display's pixels to a screen pixel where
  // that still fills most of the room (exact pixels), else fills it, drawn sharp where
  // no screen pixel is lost (a display pixel or more each) and smoothed where it
  // would be. The frame around the canvas (the red sign) is 6 pixels wide, 4 on a
  // narrow page, and less where the screen at its scale needs the room.
  const frame = document.getElementById('frame');
  const touchNote = document.getElementById('touch-note');
  // The canvas's width in a room `room` CSS pixels wide, and whether it is smoothed.
  function reduced(room) {
    const dpr = window.devicePixelRatio || 1;
    const k = Math.floor(room * dpr / W);
    if (k >= 1 && k * W / dpr >= 0.9 * room) return [k * W / dpr, false];
    return [room, room * dpr < W];
  }
  function fit() {
    const width = document.documentElement.clientWidth;
    const note = touchNote.hidden ? 0 : touchNote.offsetHeight;
    const room = window.innerHeight - below.offsetHeight - note - 8;
    let w;
    let pad = 4;
    let padX = pad;
    let smooth = false;
    if (width < W) {
      [w, smooth] = reduced(width - 2 * padX);
    } else if (window.innerHeight - 12 < H) {
      pad = 6;
      [w, smooth] = reduced((window.innerHeight - 2 * pad) * W / H);
      padX = Math.min(pad, Math.floor((width - w) / 2));
    } else {
      pad = 6;
      const s = Math.max(1, Math.floor(Math.min(width / W, room / H)));
      w = W * s;
      padX = Math.min(pad, Math.floor((width - w) / 2));
    }
    const h = w * H / W;
    // Above and below, the frame gives way where a scale only just fits the height.
    const padY = room < h ? pad : Math.max(0, Math.min(pad, Math.floor((room - h) / 2)));
    frame.style.padding = padY + 'px ' + padX + 'px';
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.classList.toggle('smooth', smooth);
  }
  window.addEventListener('resize', fit);

  // On a touch screen, until a key is seen: one line saying the course is typed on a
  // keyboard.
  if (navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches) {
    touchNote.hidden = false;
    document.addEventListener('keydown', function keyboardSeen() {
      document.removeEventListener('keydown', keyboardSeen);
      touchNote.hidden = true;
      fit();
    });
  }
  fit();

  // The red sign: the frame lit while a wrong key's tone sounds.
  function showErrorSign(on) {
    frame.classList.toggle('error-sign', !!on);
  }

  // The tone: a square wave, started on the first key (browsers allow sound only
  // after a gesture); silent where there is no Web Audio.
  const audio = {ctx: null, osc: null};
  function startAudio() {
    try {
      if (!audio.ctx) {
        const AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return;
        audio.ctx = new AC();
      }
      if (audio.ctx.state === 'suspended') audio.ctx.resume();
    } catch (e) {
      audio.ctx = null;
    }
  }
  function soundOn(hz) {
    if (!audio.ctx) return;
    try {
      if (!audio.osc) {
        const gain = audio.ctx.createGain();
        gain.gain.value = 0.08;
        gain.connect(audio.ctx.destination);
        audio.osc = audio.ctx.createOscillator();
        audio.osc.type = 'square';
        audio.osc.connect(gain);
        audio.osc.start();
      }
      audio.osc.frequency.setValueAtTime(hz, audio.ctx.currentTime);
    } catch (e) {
      audio.osc = null;
    }
  }
  function soundOff() {
    if (!audio.osc) return;
    try {
      audio.osc.stop();
    } catch (e) {
      // already stopped
    }
    audio.osc = null;
  }

  let course = null;  // the running program, once its runtime is up
  let compiled = null;  // the compiled WebAssembly module, instantiated again on restart
  const ownFiles = new Map();  // name -> bytes, written into every run's folder
  const WORK_DIR = '/course';

  const hooks = {
    draw(pixels, x, y, w, h) {
      ctx.putImageData(new ImageData(pixels, w, h), x, y);
      stats.frames++;
      stats.lastFrameMs = performance.now();
      if (!stats.firstFrameMs) stats.firstFrameMs = stats.lastFrameMs;
    },
    result: onResult,
    sound: soundOn,
    noSound: soundOff,
    errorSign: showErrorSign,
    bell() {
      if (!audio.ctx || audio.osc) return;
      try {
        const osc = audio.ctx.createOscillator();
        const gain = audio.ctx.createGain();
        gain.gain.value = 0.08;
        osc.type = 'square';
        osc.frequency.value = 800;
        osc.connect(gain).connect(audio.ctx.destination);
        osc.start();
        osc.stop(audio.ctx.currentTime + 0.15);
      } catch (e) {
        // no sound
      }
    },
    // After the last screen's key: a fresh program, as at a first start.
    courseOver() {
      course = null;
      soundOff();
      showErrorSign(false);
      setTimeout(start, 0);
    },
  };

  function start() {
    stats.starts++;
    const m = {
      dk: hooks,
      print() {},
      printErr(text) {
        console.warn(text);
      },
      // Before main: the working folder with the learner's own files, and what a
      // test asks to change in the program's files (window.dkBeforeStart).
      onRuntimeInitialized() {
        m.FS.mkdir(WORK_DIR);
        for (const [name, bytes] of ownFiles) m.FS.writeFile(WORK_DIR + '/' + name, bytes);
        for (const f of window.dkBeforeStart || []) f(m.FS);
        course = m;
      },
      instantiateWasm(imports, receive) {
        const ready = compiled ? Promise.resolve(compiled) :
            WebAssembly.compileStreaming(fetch('daktilorama.wasm')).then((mod) => {
              compiled = mod;
              return mod;
            });
        ready.then((mod) => WebAssembly.instantiate(mod, imports))
            .then((instance) => receive(instance, compiled), (err) => {
              say('The course could not be loaded (' + err + '). / הקורס לא נטען.', true);
            });
        return {};
      },
    };
    DaktiloramaCourse(m);
  }

  // Keys: the physical key (KeyboardEvent.code) through the program's PC key table,
  // whatever the system's layout. Keys with Ctrl, Alt or Meta stay the browser's.
  function onKeyDown(e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const t = e.target;
    if (t && /^(INPUT|SELECT|TEXTAREA|BUTTON)$/.test(t.tagName)) return;
    startAudio();
    if (!course || !e.code) return;
    const buf = course._dk_web_key_code_buffer();
    const code = e.code.slice(0, 31);
    const heap = course.HEAPU8;
    for (let i = 0; i < code.length; i++) heap[buf + i] = code.charCodeAt(i) & 0x7f;
    heap[buf + code.length] = 0;
    const state = (k) => (e.getModifierState ? e.getModifierState(k) : false);
    const mods = (e.shiftKey ? 1 : 0) | (state('CapsLock') ? 2 : 0) | (state('NumLock') ? 16 : 0);
    if (course._dk_web_key(mods)) e.preventDefault();
  }
  document.addEventListener('keydown', onKeyDown);
  canvas.addEventListener('blur', () => setTimeout(() => {
    if (!document.activeElement || document.activeElement === document.body) canvas.focus();
  }, 0));

  // The screen as text (25 lines, screen order), for the tests.
  window.dkScreenText = () => {
    if (!course) return '';
    const p = course._dk_web_screen_text();
    const heap = course.HEAPU8;
    let end = p;
    while (heap[end]) end++;
    return new TextDecoder().decode(heap.subarray(p, end));
  };

  // Own practice files: fl1.eng to fl10.heb, at most 64 KB, written into the
  // program's working folder under that name (the list's name, or the file's own).
  const NAME = /^fl([1-9]|10)\.(eng|heb)$/;
  const MAX_BYTES = 64 * 1024;
  for (let n = 1; n <= 10; n++) {
    for (const ext of ['eng', 'heb']) {
      const o = document.createElement('option');
      o.value = o.textContent = 'fl' + n + '.' + ext;
      asSelect.appendChild(o);
    }
  }
  function say(text, refused) {
    fileMsg.textContent = text;
    fileMsg.className = refused ? 'refused' : 'taken';
  }
  function takeFile(file) {
    const name = asSelect.value || file.name.toLowerCase();
    if (!NAME.test(name)) {
      say('"' + file.name + '" not loaded: a practice file is named fl1.eng to fl10.heb ' +
          '(or choose the name in the list). / הקובץ לא נטען: שם קובץ תרגול הוא fl1.eng עד fl10.heb.',
          true);
      return;
    }
    if (file.size > MAX_BYTES) {
      say('"' + file.name + '" not loaded: it is over 64 KB. / הקובץ לא נטען: הוא גדול מ-64 KB.', true);
      return;
    }
    file.arrayBuffer().then((buf) => {
      const bytes = new Uint8Array(buf);
      ownFiles.set(name, bytes);
      if (course) course.FS.writeFile(WORK_DIR + '/' + name, bytes);
      const digit = name.match(NAME)[1].replace('10', '0');
      say('"' + file.name + '" loaded as ' + name + ': press ' + digit +
          ' at the practice file prompt. / הקובץ נטען.', false);
    }, () => say('"' + file.name + '" could not be read.', true));
  }
  fileInput.addEventListener('change', () => {
    if (fileInput.files.length) takeFile(fileInput.files[0]);
    fileInput.value = '';
    canvas.focus();
  });
  asSelect.addEventListener('change', () => canvas.focus());
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (e.dataTransfer && e.dataTransfer.files.length) takeFile(e.dataTransfer.files[0]);
    canvas.focus();
  });

  // Progress: every result is kept under one key of the local storage, a JSON array
  // of plain records (the fields of the terminal's database rows), and the panel
  // under the screen is drawn from them. A result is stored in a task of its own,
  // after the program has drawn its row; storage that is missing, full or refused
  // keeps nothing, silently, and what is stored but is not such an array is never
  // written over.
  const RESULTS_KEY = 'daktilorama.results';
  const CHART_DAYS = 30;
  const DAY_MS = 86400000;
  const DRILLS = ['key location', 'sequence', 'text practice'];
  const panel = document.getElementById('progress');
  let stored = [];  // the records in the storage, as last read
  const unkept = [];  // this page's results the storage did not take
  const pending = [];  // results not yet stored
  let writable = true;

  function storage() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  }
  function readResults() {
    let text = null;
    try {
      const s = storage();
      text = s ? s.getItem(RESULTS_KEY) : null;
    } catch (e) {
      text = null;
    }
    stored = [];
    writable = true;
    if (text === null) return;
    try {
      const a = JSON.parse(text);
      if (Array.isArray(a)) {
        stored = a.filter((r) => r && typeof r === 'object');
        return;
      }
    } catch (e) {
      // not ours: left as it is
    }
    writable = false;
  }
  // Appends one record to the stored array as text, without reading it into objects
  // (results of another tab are kept).
  function store(rec) {
    if (!writable) return false;
    try {
      const s = storage();
      if (!s) return false;
      const item = JSON.stringify(rec);
      const text = s.getItem(RESULTS_KEY);
      if (text === null || text === '[]') {
        s.setItem(RESULTS_KEY, '[' + item + ']');
      } else if (text[0] === '[' && text[text.length - 1] === ']') {
        s.setItem(RESULTS_KEY, text.slice(0, -1) + ',' + item + ']');
      } else {
        writable = false;
        return false;
      }
      return true;
    } catch (e) {
      return false;
    }
  }
  function onResult(rec) {
    pending.push(rec);
    if (pending.length === 1) setTimeout(keepResults, 0);
  }
  function keepResults() {
    if (!pending.length) return;
    const t0 = performance.now();
    const recs = pending.splice(0);
    for (const rec of recs) {
      if (store(rec)) stored.push(rec);
      else unkept.push(rec);
    }
    const t1 = performance.now();
    drawProgress();
    stats.results += recs.length;
    stats.storeMs = t1 - t0;
    stats.panelMs = performance.now() - t1;
  }
  window.addEventListener('pagehide', keepResults);
  // Another tab of the course stored a result.
  window.addEventListener('storage', (e) => {
    if (e.key !== RESULTS_KEY && e.key !== null) return;
    readResults();
    drawProgress();
  });

  function num(v) {
    return typeof v === 'number' && isFinite(v) ? v : null;
  }
  function dayOf(rec) {
    const t = Date.parse(rec.ended_at);
    return isFinite(t) ? Math.floor(t / DAY_MS) : null;
  }

  function drawProgress() {
    const all = stored.concat(unkept).filter((r) => dayOf(r) !== null);
    all.sort((a, b) => (a.ended_at < b.ended_at ? -1 : a.ended_at > b.ended_at ? 1 : 0));
    if (!all.length) {
      panel.innerHTML = '<p><span dir="rtl" lang="he">סיימו סדרה או תרגיל: כל תוצאה נשמרת ' +
          'בדפדפן זה, וההתקדמות מוצגת כאן</span> &middot; <span lang="en">Finish a series or an ' +
          'exercise: every result is kept in this browser, and your progress shows here</span></p>';
      fit();
      return;
    }
    // A row per drill (in the course's order), a group of columns per language.
    const langs = ['English', 'Hebrew'].filter((l) => all.some((r) => r.language === l));
    const groups = new Map();
    for (const r of all) {
      const key = r.language + '|' + r.drill;
      if (!groups.has(key)) groups.set(key, {n: 0, best: null, rate: null, success: null});
      const g = groups.get(key);
      g.n++;
      const rate = num(r.rate);
      if (rate !== null) {
        g.best = g.best === null ? rate : Math.max(g.best, rate);
        g.rate = rate;
      }
      g.success = num(r.success_percent);
    }
    const cell = (v, unit) => '<td>' + (v === null ? '-' : Math.round(v) + unit) + '</td>';
    let head1 = '<tr><th></th>';
    let head2 = '<tr><th></th>';
    for (const l of langs) {
      head1 += '<th colspan="4" class="lang">' + l + '</th>';
      head2 += '<th>results</th><th class="rate">best rate</th><th class="rate">latest</th>' +
          '<th class="success">success</th>';
    }
    let rows = '';
    for (const d of DRILLS) {
      if (!langs.some((l) => groups.has(l + '|' + d))) continue;
      rows += '<tr><td>' + d + '</td>';
      for (const l of langs) {
        const g = groups.get(l + '|' + d);
        rows += g ? '<td>' + g.n + '</td>' + cell(g.best, '') + cell(g.rate, '') +
                cell(g.success, '%') :
                    '<td>-</td><td></td><td></td><td></td>';
      }
      rows += '</tr>';
    }
    panel.innerHTML =
        '<table>' + head1 + '</tr>' + head2 + '</tr>' + rows + '</table>' + chart(all);
    fit();
  }

  // The daily averages of rate and success over the last 30 UTC days: bars of rate
  // (scale on the left), squares of success % (scale on the right, 0 to 100).
  function chart(all) {
    const today = Math.floor(Date.now() / DAY_MS);
    const first = today - CHART_DAYS + 1;
    const days = [];
    for (let d = 0; d < CHART_DAYS; d++) days.push({rate: 0, nr: 0, success: 0, ns: 0});
    for (const r of all) {
      const d = dayOf(r) - first;
      if (d < 0 || d >= CHART_DAYS) continue;
      const rate = num(r.rate);
      const success = num(r.success_percent);
      if (rate !== null) {
        days[d].rate += rate;
        days[d].nr++;
      }
      if (success !== null) {
        days[d].success += success;
        days[d].ns++;
      }
    }
    let top = 10;
    for (const d of days) if (d.nr) top = Math.max(top, d.rate / d.nr);
    top = Math.ceil(top / 50) * 50;
    const STEP = 9, BAR = 7, X0 = 30, Y0 = 10, HT = 40;
    const w = X0 + CHART_DAYS * STEP + 30;
    const date = (d) => new Date((first + d) * DAY_MS).toISOString().slice(5, 10);
    let svg = '<svg width="' + w + '" height="' + (Y0 + HT + 14) + '" role="img" ' +
        'aria-label="rate and success by day, the last 30 days">' +
        '<text x="' + (w / 2) + '" y="8" text-anchor="middle" fill="#aaa">by day, last 30 days ' +
        '(UTC): <tspan fill="#5ff">rate, keys/min</tspan>, ' +
        '<tspan fill="#5f5">success %</tspan></text>' +
        '<path d="M' + (X0 - 1) + ' ' + Y0 + 'V' + (Y0 + HT) + 'H' + (X0 + CHART_DAYS * STEP) +
        'V' + Y0 + '" stroke="#555" fill="none"/>' +
        '<text x="' + (X0 - 3) + '" y="' + (Y0 + 8) + '" text-anchor="end" fill="#5ff">' + top +
        '</text><text x="' + (X0 - 3) + '" y="' + (Y0 + HT) + '" text-anchor="end" fill="#5ff">0' +
        '</text><text x="' + (X0 + CHART_DAYS * STEP + 3) + '" y="' + (Y0 + 8) + '" fill="#5f5">' +
        '100%</text><text x="' + (X0 + CHART_DAYS * STEP + 3) + '" y="' + (Y0 + HT) +
        '" fill="#5f5">0</text>' +
        '<text x="' + X0 + '" y="' + (Y0 + HT + 12) + '" fill="#777">' + date(0) + '</text>' +
        '<text x="' + (X0 + CHART_DAYS * STEP) + '" y="' + (Y0 + HT + 12) +
        '" text-anchor="end" fill="#777">' + date(CHART_DAYS - 1) + '</text>';
    days.forEach((d, i) => {
      const x = X0 + i * STEP + 1;
      if (d.nr) {
        const h = Math.max(1, Math.round(d.rate / d.nr / top * HT));
        svg += '<rect class="day-rate" x="' + x + '" y="' + (Y0 + HT - h) + '" width="' + BAR +
            '" height="' + h + '" fill="#0aa"/>';
      }
      if (d.ns) {
        const y = Y0 + HT - Math.round(Math.min(100, Math.max(0, d.success / d.ns)) / 100 * HT);
        svg += '<rect class="day-success" x="' + (x + 1) + '" y="' + (y - 2) +
            '" width="5" height="5" fill="#5f5"/>';
      }
    });
    return svg + '</svg>';
  }

  // -- Offline: sw.js keeps the site's files, for visits without the network. A
  // service worker needs a secure context (https, or this machine's own address).
  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((err) => {
        console.warn('The page will not work offline: ' + err);
      });
    });
  }

  readResults();
  drawProgress();
  start();
  canvas.focus();
})();
