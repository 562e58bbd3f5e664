// The page of the course: runs the program (daktilorama.js / .wasm) on the canvas,
// hands it the keys, plays its tone, and writes a learner's own practice file into
// its working folder. The program draws only when something changed and waits for
// keys and timers without running: this page has no animation loop. Every result
// the course shows is kept in the browser's IndexedDB and shown under the screen.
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
      // After the weak-key drill, the course.
      if (location.hash === WEAK_KEYS) {
        history.replaceState(null, '', location.pathname + location.search);
      }
      setTimeout(start, 0);
    },
  };

  // The address #weak-keys (and the button beside the screen, which goes there) starts
  // the weak-key drill on the stored keys instead of the course.
  const WEAK_KEYS = '#weak-keys';
  function start() {
    stats.starts++;
    const weak = location.hash === WEAK_KEYS;
    const m = {
      dk: hooks,
      arguments: weak ? ['--weak-keys'] : [],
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
        if (weak) writeKeyRecords(m);
        course = m;
        if (figuresStale) drawProgress();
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

  // Own practice files: fl1.eng to fl10.heb, their first 64 KB written into the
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
    // Only the first 64 KB, as the course reads of any practice file.
    const cut = file.size > MAX_BYTES;
    file.slice(0, MAX_BYTES).arrayBuffer().then((buf) => {
      const bytes = new Uint8Array(buf);
      ownFiles.set(name, bytes);
      if (course) course.FS.writeFile(WORK_DIR + '/' + name, bytes);
      const digit = name.match(NAME)[1].replace('10', '0');
      say('"' + file.name + '" loaded as ' + name + (cut ? ' (its first 64 KB)' : '') +
          ': press ' + digit + ' at the practice file prompt. / הקובץ נטען.', false);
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

  // Progress: every result is one record of the browser's IndexedDB (database
  // "daktilorama", store "results", keyed by a random uid), added in a transaction
  // of its own, so tabs that finish at the same moment all keep theirs. A record
  // holds the fields of the terminal's database rows and the judged keys as
  // EncodeKeyStrokes' bytes (7 a key), or null. A result is stored in a task of its
  // own, after the program has drawn its row. What an earlier page kept under the
  // local-storage key daktilorama.results is moved here once, then removed; a value
  // there that is not a list of results is left as it is, with a notice. Storage
  // that is missing or refuses a result says so in one line under the screen.
  const RESULTS_KEY = 'daktilorama.results';
  const DB_NAME = 'daktilorama';
  const DB_STORE = 'results';
  const CHART_DAYS = 30;
  const DAY_MS = 86400000;
  const DRILLS = ['key location', 'sequence', 'text practice', 'weak keys'];
  const panel = document.getElementById('progress');
  const noticeLine = document.getElementById('store-notice');
  const storeMsg = document.getElementById('store-msg');
  let stored = [];  // the records in the store, as last read
  const unkept = [];  // this page's results the store did not take
  const pending = [];  // results not yet stored
  let db = null;  // the open database, or null where there is none
  const notices = new Map();  // what is wrong with the storage, a line each
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(DB_NAME) : null;

  function notice(what, text) {
    if (text) notices.set(what, text);
    else notices.delete(what);
    noticeLine.textContent = '';
    for (const line of notices.values()) {
      const p = document.createElement('span');
      p.textContent = line;
      noticeLine.appendChild(p);
    }
    noticeLine.hidden = notices.size === 0;
    fit();
  }
  const NOT_KEPT = 'Results are not kept: this browser gives the page no storage. / ' +
      'התוצאות אינן נשמרות: הדפדפן אינו נותן לדף מקום לשמירה.';

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }
  function done(tx) {
    return new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onerror = tx.onabort = () => reject(tx.error || new Error('aborted'));
    });
  }
  function openDb() {
    return new Promise((resolve) => {
      try {
        const r = window.indexedDB.open(DB_NAME, 1);
        r.onupgradeneeded = () => {
          if (!r.result.objectStoreNames.contains(DB_STORE)) {
            r.result.createObjectStore(DB_STORE, {keyPath: 'uid'});
          }
        };
        r.onsuccess = () => {
          const d = r.result;
          // A newer page elsewhere wants the database: let it.
          d.onversionchange = () => d.close();
          resolve(d);
        };
        r.onerror = () => resolve(null);
        r.onblocked = () => resolve(null);
      } catch (e) {
        resolve(null);
      }
    });
  }
  function readAll() {
    try {
      return request(db.transaction(DB_STORE).objectStore(DB_STORE).getAll())
          .then((a) => a.filter((r) => r && typeof r === 'object'), () => stored);
    } catch (e) {
      return Promise.resolve(stored);
    }
  }

  function newUid() {
    const b = new Uint8Array(16);
    crypto.getRandomValues(b);
    return Array.from(b, (x) => (x + 256).toString(16).slice(1)).join('');
  }
  // A 53-bit hash of a text, for the uids of records moved from local storage: the
  // same record moved twice gets the same uid.
  function hash(text) {
    let h1 = 0xdeadbeef, h2 = 0x41c6ce57;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      h1 = Math.imul(h1 ^ c, 2654435761);
      h2 = Math.imul(h2 ^ c, 1597334677);
    }
    h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
    h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
    return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36);
  }

  // The results an earlier page kept in local storage, moved into the database in one
  // transaction and then removed (only if no one changed them meanwhile). Parsed,
  // never cut as text; a value that is not a list of records is never written over.
  async function moveLocalStorage() {
    let ls = null;
    let text = null;
    try {
      ls = window.localStorage;
      text = ls ? ls.getItem(RESULTS_KEY) : null;
    } catch (e) {
      return;
    }
    if (text === null) return;
    let list = null;
    try {
      list = JSON.parse(text);
    } catch (e) {
      list = null;
    }
    if (!Array.isArray(list) || !list.every((r) => r && typeof r === 'object' &&
        !Array.isArray(r))) {
      notice('aside', 'Results stored earlier (local storage "' + RESULTS_KEY + '") are not ' +
          'a list of results: they are left there as they are. / ' +
          'תוצאות שנשמרו קודם אינן רשימת תוצאות: הן נשארות כפי שהן.');
      return;
    }
    const seen = new Map();
    const tx = db.transaction(DB_STORE, 'readwrite');
    const os = tx.objectStore(DB_STORE);
    for (const r of list) {
      const body = JSON.stringify(r);
      const n = (seen.get(body) || 0) + 1;
      seen.set(body, n);
      const rec = Object.assign({}, r, {uid: 'ls-' + hash(body) + '-' + n});
      if (!(rec.keystrokes instanceof Uint8Array)) rec.keystrokes = null;
      os.put(rec);
    }
    await done(tx);
    if (ls.getItem(RESULTS_KEY) === text) ls.removeItem(RESULTS_KEY);
  }

  // Opens the store, moves what local storage holds, reads every record.
  const ready = (async () => {
    db = await openDb();
    if (!db) {
      notice('store', NOT_KEPT);
      return;
    }
    try {
      await moveLocalStorage();
    } catch (e) {
      notice('move', 'Results stored earlier could not be moved; they stay where they were. / ' +
          'תוצאות שנשמרו קודם לא הועברו.');
    }
    stored = await readAll();
  })();

  function store(rec) {
    if (!db) return Promise.reject(new Error('no store'));
    try {
      const tx = db.transaction(DB_STORE, 'readwrite');
      tx.objectStore(DB_STORE).add(rec);
      return done(tx);
    } catch (e) {
      return Promise.reject(e);
    }
  }
  function onResult(rec) {
    rec.uid = newUid();
    pending.push(rec);
    if (pending.length === 1) setTimeout(keepResults, 0);
  }
  function keepResults() {
    if (!pending.length) return;
    const recs = pending.splice(0);
    const t0 = performance.now();
    ready.then(() => Promise.all(recs.map((rec) => store(rec).then(() => {
      stored.push(rec);
    }, () => {
      unkept.push(rec);
      if (db) {
        notice('refused', 'The browser refused to keep a result (its storage may be full). / ' +
            'הדפדפן סירב לשמור תוצאה.');
      }
    })))).then(() => {
      const t1 = performance.now();
      stats.results += recs.length;
      stats.storeMs = t1 - t0;
      stats.storedAt = t1;
      if (channel) channel.postMessage('stored');
      figuresChanged();
      drawProgress();
      stats.panelMs = performance.now() - t1;
    });
  }
  window.addEventListener('pagehide', keepResults);
  // Another tab of the course stored or imported results.
  if (channel) {
    channel.onmessage = () => ready.then(readAll).then((all) => {
      stored = all;
      figuresChanged();
      drawProgress();
    });
  }

  // For the tests: the records as the database holds them now, keys in hex.
  window.dkStoredResults = () => ready.then(() => (db ? readAll() : [])).then(
      (all) => all.map((r) => Object.assign({}, r, {keystrokes: r.keystrokes instanceof Uint8Array ?
        hex(r.keystrokes) : r.keystrokes})));

  // Results and keys as CSV, for the learner to keep or to take to another browser:
  // one header line, a line per result, the keys as EncodeKeyStrokes' bytes in hex.
  // A text field that begins with = + - @, TAB or CR gets a ' in front, so that no
  // spreadsheet takes it for a formula; reading takes it off again.
  const CSV_FIELDS = ['uid', 'drill', 'language', 'level', 'row', 'side', 'number', 'keys',
    'errors', 'success_percent', 'seconds', 'rate', 'ended_at', 'front_end', 'keystrokes'];
  const CSV_NUMBERS = new Set(['level', 'row', 'number', 'keys', 'errors', 'success_percent',
    'seconds', 'rate']);
  function hex(bytes) {
    let s = '';
    for (const b of bytes) s += (b + 256).toString(16).slice(1);
    return s;
  }
  function csvField(name, v) {
    if (CSV_NUMBERS.has(name)) return num(v) === null ? '' : String(v);
    let s = v === null || v === undefined ? '' : String(v);
    if (/^[=+\-@\t\r]/.test(s)) s = "'" + s;
    return /[",\r\n]|^ | $/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
  }
  function toCsv(recs) {
    const lines = [CSV_FIELDS.join(',')];
    for (const r of recs) {
      const row = Object.assign({}, r, {keystrokes: r.keystrokes instanceof Uint8Array ?
        hex(r.keystrokes) : ''});
      lines.push(CSV_FIELDS.map((f) => csvField(f, row[f])).join(','));
    }
    return lines.join('\r\n') + '\r\n';
  }
  // The rows of a CSV text (quoted fields, "" for a quote, CR LF or LF line ends), or
  // null when a quote is never closed.
  function parseCsv(text) {
    // No quotes (as a download of keys mostly is): lines and commas only, much faster.
    if (text.indexOf('"') < 0) {
      const lines = text.split(/\r\n|\r|\n/);
      if (lines[lines.length - 1] === '') lines.pop();
      return lines.map((l) => l.split(','));
    }
    const rows = [];
    let row = [], field = '', i = 0, quoted = false;
    while (i < text.length) {
      const c = text[i];
      if (quoted) {
        if (c === '"') {
          if (text[i + 1] === '"') {
            field += '"';
            i++;
          } else {
            quoted = false;
          }
        } else {
          field += c;
        }
      } else if (c === '"' && field === '') {
        quoted = true;
      } else if (c === ',') {
        row.push(field);
        field = '';
      } else if (c === '\n' || c === '\r') {
        if (c === '\r' && text[i + 1] === '\n') i++;
        row.push(field);
        rows.push(row);
        row = [];
        field = '';
      } else {
        field += c;
      }
      i++;
    }
    if (quoted) return null;
    if (field !== '' || row.length) {
      row.push(field);
      rows.push(row);
    }
    return rows;
  }
  const INT = /^(0|[1-9][0-9]{0,8})$/;
  // One CSV row as a record, or null when it is not one of ours.
  function csvRecord(cells) {
    if (cells.length !== CSV_FIELDS.length) return null;
    const v = {};
    CSV_FIELDS.forEach((f, i) => {
      v[f] = /^'[=+\-@\t\r]/.test(cells[i]) ? cells[i].slice(1) : cells[i];
    });
    const int = (s, empty) => (s === '' && empty ? null : INT.test(s) ? Number(s) : undefined);
    const rec = {
      uid: /^[0-9a-z-]{1,64}$/.test(v.uid) ? v.uid : undefined,
      drill: DRILLS.includes(v.drill) ? v.drill : undefined,
      language: v.language === 'English' || v.language === 'Hebrew' ? v.language : undefined,
      level: int(v.level, false),
      row: int(v.row, true),
      side: v.side === '' ? null : v.side === 'R' || v.side === 'L' ? v.side : undefined,
      number: int(v.number, false),
      keys: int(v.keys, false),
      errors: int(v.errors, false),
      success_percent: /^[0-9]{1,3}(\.[0-9]+)?(e-?[0-9]+)?$/.test(v.success_percent) &&
          Number(v.success_percent) <= 100 ? Number(v.success_percent) : undefined,
      seconds: int(v.seconds, true),
      rate: int(v.rate, true),
      ended_at: /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/.test(v.ended_at) &&
          isFinite(Date.parse(v.ended_at)) ? v.ended_at : undefined,
      front_end: v.front_end.length <= 64 ? v.front_end : undefined,
      keystrokes: v.keystrokes === '' ? null : /^([0-9a-f]{2}){5,}$/.test(v.keystrokes) ?
          Uint8Array.from(v.keystrokes.match(/../g), (b) => parseInt(b, 16)) : undefined,
    };
    return Object.values(rec).includes(undefined) ? null : rec;
  }
  function saveCsv() {
    ready.then(() => (db ? readAll() : stored.concat(unkept))).then((all) => {
      all.sort((a, b) => (a.ended_at < b.ended_at ? -1 : a.ended_at > b.ended_at ? 1 : 0));
      const url = URL.createObjectURL(new Blob([toCsv(all)], {type: 'text/csv'}));
      const a = document.createElement('a');
      a.href = url;
      a.download = 'daktilorama-results.csv';
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      tell(all.length + ' results written to daktilorama-results.csv. / התוצאות נכתבו לקובץ.',
          false);
    });
  }
  function tell(text, refused) {
    storeMsg.textContent = text;
    storeMsg.className = refused ? 'refused' : 'taken';
    fit();
  }
  // Reads a file of saveCsv's: every row checked before anything is stored; rows whose
  // uid is already here are not added again. A file that is not ours changes nothing.
  function importCsv(file) {
    const refuse = (why) => tell('"' + file.name + '" not imported: ' + why +
        ' / הקובץ לא יובא.', true);
    file.text().then((text) => {
      const rows = parseCsv(text.replace(/^\ufeff/, ''));
      if (!rows || !rows.length || rows[0].join(',') !== CSV_FIELDS.join(',')) {
        refuse('it is not a results file of Daktilorama.');
        return;
      }
      const recs = [];
      for (let i = 1; i < rows.length; i++) {
        if (rows[i].length === 1 && rows[i][0] === '') continue;
        const rec = csvRecord(rows[i]);
        if (!rec) {
          refuse('line ' + (i + 1) + ' is not a result of Daktilorama.');
          return;
        }
        recs.push(rec);
      }
      ready.then(() => {
        if (!db) {
          refuse('this browser gives the page no storage.');
          return;
        }
        const tx = db.transaction(DB_STORE, 'readwrite');
        const os = tx.objectStore(DB_STORE);
        let added = 0;
        const uids = new Set();
        for (const rec of recs) {
          if (uids.has(rec.uid)) continue;
          uids.add(rec.uid);
          os.getKey(rec.uid).onsuccess = (e) => {
            if (e.target.result !== undefined) return;
            os.add(rec);
            added++;
          };
        }
        done(tx).then(readAll).then((all) => {
          stored = all;
          figuresChanged();
          drawProgress();
          if (channel) channel.postMessage('stored');
          tell('"' + file.name + '": ' + added + ' results added, ' + (recs.length - added) +
              ' already here. / התוצאות יובאו.', false);
        }, () => refuse('the browser refused to store them.'));
      });
    }, () => refuse('it could not be read.'));
  }
  const csvIn = document.getElementById('csv-in');
  document.getElementById('csv-out').addEventListener('click', () => {
    saveCsv();
    canvas.focus();
  });
  document.getElementById('csv-import').addEventListener('click', () => csvIn.click());
  csvIn.addEventListener('change', () => {
    if (csvIn.files.length) importCsv(csvIn.files[0]);
    csvIn.value = '';
    canvas.focus();
  });

  // The keys: the program's own model of a learner's keys (its WebAssembly exports
  // dk_web_key_records_buffer and dk_web_key_figures) computes every figure from the
  // stored keys, in the order the results ended; the page draws them as the course's
  // keyboard, shaded from strong to weak, with the five weakest keys beside it.
  let keyFigures = [];  // the model's figures, a language each
  let progressFigures = null;  // the table's and the chart's figures, the report's own
  let figuresStale = true;  // the stored results changed since the figures were computed
  let figuresDay = null;  // the UTC day the progress figures were computed for
  let keyTarget = 100;  // the model's target rate, keys per minute
  // Every stored result, in the order they ended.
  function allResults() {
    const all = stored.concat(unkept);
    all.sort((a, b) => (a.ended_at < b.ended_at ? -1 : a.ended_at > b.ended_at ? 1 : 0));
    return all;
  }
  // Writes every stored key into the program's key-record buffer: a record per result
  // in the order they ended, the language, the keys' length (4 bytes, low first), the
  // keys. False when no result has keys.
  function writeKeyRecords(mod, results = allResults()) {
    const all = results.filter((r) => r.keystrokes instanceof Uint8Array &&
        r.keystrokes.length && (r.language === 'English' || r.language === 'Hebrew'));
    let size = 0;
    for (const r of all) size += 5 + r.keystrokes.length;
    let at = mod._dk_web_key_records_buffer(size);
    const heap = mod.HEAPU8;
    for (const r of all) {
      const n = r.keystrokes.length;
      heap.set([r.language === 'English' ? 1 : 0, n & 255, (n >> 8) & 255, (n >> 16) & 255,
        (n >>> 24) & 255], at);
      heap.set(r.keystrokes, at + 5);
      at += 5 + n;
    }
    return all.length > 0;
  }
  // Writes every stored result into the program's results buffer as UTF-8 lines in the
  // order they ended: ended_at, language, drill, success, rate (empty: none), parted by
  // tabs. A record without a success figure is not a result of the course.
  function writeResultLines(mod, results) {
    const text = (v) => String(v).replace(/[\t\n]/g, ' ');
    let lines = '';
    for (const r of results) {
      const success = num(r.success_percent);
      if (success === null) continue;
      const rate = num(r.rate);
      lines += text(r.ended_at) + '\t' + text(r.language) + '\t' + text(r.drill) + '\t' +
          success + '\t' + (rate === null ? '' : Math.max(-1e9, Math.min(1e9, Math.round(rate)))) +
          '\n';
    }
    const bytes = new TextEncoder().encode(lines);
    mod.HEAPU8.set(bytes, mod._dk_web_progress_buffer(bytes.length));
  }
  // The NUL-terminated JSON at `p` in the program's memory.
  function jsonAt(mod, p) {
    const out = mod.HEAPU8;
    let end = p;
    while (out[end]) end++;
    return JSON.parse(new TextDecoder().decode(out.subarray(p, end)));
  }
  // The figures of the stored results, from the program (the report's computation):
  // the key model's and the progress table's and chart's for today.
  function figuresChanged() {
    figuresStale = true;
    if (!course || typeof course._dk_web_key_figures !== 'function') return;
    figuresStale = false;
    keyFigures = [];
    const all = allResults();
    try {
      if (writeKeyRecords(course, all)) {
        const fig = jsonAt(course, course._dk_web_key_figures(0));
        keyFigures = Array.isArray(fig.languages) ? fig.languages : [];
        keyTarget = fig.target_rate;
      }
    } catch (e) {
      keyFigures = [];  // no figures: no heatmap
    }
    figuresDay = Math.floor(Date.now() / DAY_MS);
    try {
      writeResultLines(course, all);
      progressFigures = jsonAt(course, course._dk_web_progress_figures(figuresDay));
    } catch (e) {
      progressFigures = null;  // no figures: no table and no chart
    }
  }

  const esc = (s) => String(s).replace(/[&<>"']/g, (c) => '&#' + c.charCodeAt(0) + ';');
  // The model's shades from strong to very weak, in the report's colours (its 256-colour
  // backgrounds 230, 223, 215 and 166: pale yellow to deep orange, which readers with
  // red-green colour blindness tell apart as well as anyone), and its light grey (252)
  // for a key typed too few times to say.
  const RAMP = ['#ffffd7', '#ffd7af', '#ffaf5f', '#d75f00'];
  const GREY = '#d0d0d0';
  const RAMP_NAMES = ['strong', 'near the limit', 'weak', 'very weak'];
  const ENOUGH_KEYS = 20;  // the model's "enough data", for the legend's words
  // One language's keyboard as the course's picture draws it: rows of ten boxes five
  // columns wide, each row two columns right of the one above, the space bar from
  // column 13 to 57 under them (a screen column is CW pixels, from the first box at 4).
  function heatmap(lang, other) {
    const CW = 4, KW = 5 * CW - 2, RH = 11, Y0 = 12;
    const byKey = new Map();
    let typed = 0, wrong = 0;
    for (const k of lang.keys) {
      if (k.key >= 1 && k.key <= 41) byKey.set(k.key, k);
      typed += k.typed;
      wrong += k.errors;
    }
    const fill = (k) => (k && k.enough_data && k.shade in RAMP ? RAMP[k.shade] : GREY);
    const title = (k) => (k ? '<title>' + esc(k.name + ': ' + (k.enough_data ? describe(k) :
        k.typed + ' typed, under ' + ENOUGH_KEYS + ' keys')) + '</title>' : '');
    const w = 66 * CW;
    const name = lang.language === 'Hebrew' ? 'Hebrew' : 'English';
    let svg = '<svg class="heatmap" data-language="' + name + '" width="' + w + '" height="' +
        (Y0 + 5 * RH) + '" role="img" aria-label="' + name + ' keys, strong to weak">' +
        '<text x="0" y="9" fill="#aaa">' + name + ' keys: ' + typed + ' typed, ' + wrong +
        ' wrong</text>';
    // The other language's keys, at a click.
    if (other) {
      svg += '<text class="keys-language" data-language="' + other + '" role="button" ' +
          'tabindex="0" x="' + w + '" y="9" text-anchor="end" fill="#5ff">' + other +
          ' keys &#8250;</text>';
    }
    for (let row = 1; row <= 4; row++) {
      for (let i = 1; i <= 10; i++) {
        const key = (row - 1) * 10 + i;
        const k = byKey.get(key);
        const x = (5 * i + 2 * row - 7) * CW;
        const y = Y0 + (row - 1) * RH;
        svg += '<g class="key" data-key="' + key + '" data-shade="' + (k ? k.shade : -1) +
            '" data-typed="' + (k ? k.typed : 0) + '">' + title(k) + '<rect x="' + x + '" y="' +
            y + '" width="' + KW + '" height="' + (RH - 2) + '" fill="' + fill(k) + '"/>' +
            '<text x="' + (x + KW / 2) + '" y="' + (y + RH - 3) + '" text-anchor="middle" ' +
            'fill="#000">' + esc(k ? k.name : '') + '</text></g>';
      }
    }
    const sp = byKey.get(41);
    svg += '<g class="key" data-key="41" data-shade="' + (sp ? sp.shade : -1) +
        '" data-typed="' + (sp ? sp.typed : 0) + '">' + title(sp) + '<rect x="' + 9 * CW +
        '" y="' + (Y0 + 4 * RH) + '" width="' + 45 * CW + '" height="' + (RH - 2) + '" fill="' +
        fill(sp) + '"/></g>';
    return svg + '</svg>';
  }
  // The legend: each shade and its name, then grey.
  function legend() {
    const swatch = (c, label) => '<span class="swatch" style="background:' + c + '"></span>' +
        label;
    return '<div class="legend">' + RAMP.map((c, i) => swatch(c, RAMP_NAMES[i])).join(' ') +
        ' ' + swatch(GREY, 'under ' + ENOUGH_KEYS + ' keys') + '</div>';
  }
  // "ש: 84 keys/min, 9% errors, typed instead: ד ג", as the report words a key.
  function describe(k) {
    let s = (k.keys_per_minute > 0 ? Math.round(k.keys_per_minute) : '-') + ' keys/min, ' +
        Math.round(k.error_rate * 100) + '% errors';
    if (k.typed_instead && k.typed_instead.length) {
      s += ', typed instead: ' + k.typed_instead.join(' ');
    }
    return s;
  }
  function weakest(lang, target) {
    const rule = legend() + '<div>Weak: under ' + esc(target) + ' keys/min or over 5% ' +
        'errors, the latest keys weighing most.</div>';
    const keys = (lang.weakest || []).slice(0, 5).map((i) => lang.keys[i]).filter((k) => k);
    if (!keys.length) {
      const judged = lang.keys.some((k) => k.enough_data);
      return '<div class="weakest">' + rule + '<div>' + (judged ? 'No weak keys.' :
          'No key typed ' + ENOUGH_KEYS + ' times yet.') + '</div></div>';
    }
    const weak = lang.keys.filter((k) => k.weak).length;
    return '<div class="weakest">' + rule + '<div>' + (weak > 5 ? 'The five weakest keys of ' +
        weak + ':' : 'Weakest keys:') + '</div><ol>' + keys.map((k) =>
      '<li>' + esc(k.name + ': ' + describe(k)) + '</li>').join('') + '</ol></div>';
  }
  // One language's keys at a time, so the panel keeps to one row: the language of the
  // latest result with keys, or the one chosen with the button beside its title.
  let keysLanguage = null;
  function keyPanels() {
    if (figuresStale) figuresChanged();
    const langs = keyFigures.filter((l) => l && Array.isArray(l.keys) &&
        l.keys.some((k) => k.typed > 0));
    if (!langs.length) return '';
    let latest = null;
    for (const r of stored.concat(unkept)) {
      if (r.keystrokes instanceof Uint8Array && r.keystrokes.length &&
          (!latest || r.ended_at > latest.ended_at)) {
        latest = r;
      }
    }
    const lang = langs.find((l) => l.language === keysLanguage) ||
        langs.find((l) => latest && l.language === latest.language) || langs[0];
    const other = langs.find((l) => l !== lang);
    return '<div class="keys">' + heatmap(lang, other && (other.language === 'Hebrew' ?
        'Hebrew' : 'English')) + weakest(lang, keyTarget) + '</div>';
  }
  panel.addEventListener('click', (e) => {
    const b = e.target.closest && e.target.closest('.keys-language');
    if (!b) return;
    keysLanguage = b.dataset.language;
    drawProgress();
    canvas.focus();
  });

  function num(v) {
    return typeof v === 'number' && isFinite(v) ? v : null;
  }

  function drawProgress() {
    if (!stored.length && !unkept.length) {
      panel.innerHTML = '<p><span dir="rtl" lang="he">סיימו סדרה או תרגיל: כל תוצאה נשמרת ' +
          'בדפדפן זה, וההתקדמות מוצגת כאן</span> &middot; <span lang="en">Finish a series or an ' +
          'exercise: every result is kept in this browser, and your progress shows here</span></p>';
      fit();
      return;
    }
    // A new UTC day moves the week and the chart.
    if (figuresStale || figuresDay !== Math.floor(Date.now() / DAY_MS)) figuresChanged();
    const fig = progressFigures;
    const groups = new Map();
    for (const g of (fig && Array.isArray(fig.groups) ? fig.groups : [])) {
      groups.set(g.language + '|' + g.drill, g);
    }
    // A row per drill (in the course's order), a group of columns per language.
    const langs = ['English', 'Hebrew'].filter((l) => DRILLS.some((d) => groups.has(l + '|' + d)));
    const cell = (v, unit) => '<td>' + (typeof v !== 'number' ? '-' : v + unit) + '</td>';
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
        rows += g ? '<td>' + g.results + '</td>' + cell(g.rate.best, '') +
                cell(g.rate.latest, '') + cell(g.success.latest, '%') :
                    '<td>-</td><td></td><td></td><td></td>';
      }
      rows += '</tr>';
    }
    panel.innerHTML = (rows ? '<table>' + head1 + '</tr>' + head2 + '</tr>' + rows + '</table>' +
        chart(fig.days) : '') + keyPanels();
    fit();
  }

  // The daily averages of rate and success over the last 30 UTC days: bars of rate
  // (scale on the left), squares of success % (scale on the right, 0 to 100).
  function chart(days) {
    if (!Array.isArray(days) || days.length !== CHART_DAYS) return '';
    let top = 10;
    for (const d of days) if (typeof d.rate === 'number') top = Math.max(top, d.rate);
    top = Math.ceil(top / 50) * 50;
    const STEP = 9, BAR = 7, X0 = 30, Y0 = 10, HT = 40;
    const w = X0 + CHART_DAYS * STEP + 30;
    const date = (d) => String(days[d].date).slice(5, 10);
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
        '<text x="' + X0 + '" y="' + (Y0 + HT + 12) + '" fill="#777">' + esc(date(0)) + '</text>' +
        '<text x="' + (X0 + CHART_DAYS * STEP) + '" y="' + (Y0 + HT + 12) +
        '" text-anchor="end" fill="#777">' + esc(date(CHART_DAYS - 1)) + '</text>';
    days.forEach((d, i) => {
      const x = X0 + i * STEP + 1;
      if (typeof d.rate === 'number') {
        const h = Math.max(1, Math.round(d.rate / top * HT));
        svg += '<rect class="day-rate" x="' + x + '" y="' + (Y0 + HT - h) + '" width="' + BAR +
            '" height="' + h + '" fill="#0aa"/>';
      }
      if (typeof d.success === 'number') {
        const y = Y0 + HT - Math.round(Math.min(100, Math.max(0, d.success)) / 100 * HT);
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

  drawProgress();
  ready.then(() => {
    figuresChanged();
    drawProgress();
  });
  // The weak-key drill needs the stored keys before it starts.
  if (location.hash === WEAK_KEYS) ready.then(start);
  else start();
  window.addEventListener('hashchange', () => {
    if (location.hash === WEAK_KEYS) location.reload();
  });
  document.getElementById('weak-drill').addEventListener('click', () => {
    if (location.hash === WEAK_KEYS) location.reload();
    else location.hash = WEAK_KEYS;
  });
  canvas.focus();
})();
