// The page of the course: runs the program (daktilorama.js / .wasm) on the canvas,
// hands it the keys, plays its tone, and writes a learner's own practice file into
// its working folder. The program draws only when something changed and waits for
// keys and timers without running: this page has no animation loop.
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
  const stats = {frames: 0, firstFrameMs: 0, lastFrameMs: 0, starts: 0};
  window.dkStats = stats;

  // The largest whole scale that fits the window, centred; pixels stay square.
  function fit() {
    const room = window.innerHeight - below.offsetHeight - 8;
    const s = Math.max(1, Math.floor(Math.min(window.innerWidth / W, room / H)));
    canvas.style.width = W * s + 'px';
    canvas.style.height = H * s + 'px';
  }
  window.addEventListener('resize', fit);
  fit();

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
    sound: soundOn,
    noSound: soundOff,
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

  start();
  canvas.focus();
})();
