// The service's page: the remotes and their buttons, learning, the feed of
// received presses, import and export, and the air-conditioner form, all over
// the service's JSON calls and its event stream. Every text that comes from
// the service (names, lines, errors) goes into the page as text, never as
// markup.
'use strict';

(() => {
  // How many presses the feed keeps, how long messages stay, how soon a
  // closed event stream is opened again, and how long a button row glows
  // after a press or a send (all in milliseconds but the first).
  const FEED_LENGTH = 50;
  const NOTICE_MS = 6000;
  const RECONNECT_MS = 2000;
  const GLOW_MS = 1200;
  const DELETE_CONFIRM_MS = 4000;

  // The export formats and the suffix their files get when the service names none.
  const EXPORT_FORMATS = [
    ['lirc', 'conf'], ['flipper', 'ir'], ['pronto', 'txt'], ['mode2', 'mode2'], ['broadlink', 'txt'],
    ['broadlink-hex', 'txt'], ['smartir', 'json'], ['globalcache', 'txt'], ['carray', 'h'],
    ['esphome', 'yaml'], ['tasmota', 'txt'], ['girr', 'girr'], ['irdb', 'csv'],
  ];

  const TEXTS = {
    en: {
      remotes: 'Remotes',
      noRemotes: 'No remotes are served.',
      noButtons: 'No buttons yet.',
      buttons: ['{0} button', '{0} buttons'],
      play: 'Play',
      signal: 'Signal',
      rename: 'Rename',
      del: 'Delete',
      reallyDelete: 'Really delete?',
      save: 'Save',
      cancel: 'Cancel',
      close: 'Close',
      learn: 'Learn',
      learnTitle: 'Learn a button',
      newName: 'Name of the new button',
      replace: 'Replace a button of that name',
      pressNow: 'Press the button on the remote now',
      waiting: 'Waiting for the press… {0} s',
      learned: 'Learned {0}',
      learnFailed: 'Nothing learned: {0}',
      decoded: 'Decoded',
      noLine: 'no protocol recognised',
      check: 'Code self-check',
      verdict_ok: 'within the receiver\'s tolerance',
      verdict_suspect: 'outside the receiver\'s tolerance',
      worst: 'worst deviation {0}\u00a0%',
      code: 'Code',
      origin_learned: 'learned',
      origin_built: 'from a protocol',
      origin_imported: 'imported',
      exportLabel: 'Format',
      exportButton: 'Export',
      feed: 'Received presses',
      feedEmpty: 'No press received yet.',
      unknownSignal: 'unknown signal, {0} marks',
      noMatch: 'no loaded button',
      repeats: 'held: {0} repeats',
      live: 'Live',
      connecting: 'Connecting…',
      reconnecting: 'Reconnecting…',
      ac: 'Air conditioner',
      protocol: 'Protocol',
      send: 'Send',
      saveAs: 'Save as button',
      remote: 'Remote',
      buttonName: 'Button name',
      import: 'Import a remote',
      importFile: 'File (lircd.conf, Flipper, Pronto, any importable format)',
      chooseFile: 'Choose a file…',
      noFile: 'no file chosen',
      remoteName: 'Name of the remote',
      importButton: 'Import',
      imported: 'Remote {0} imported',
      sent: 'Sent {0}',
      saved: 'Saved {0}',
      renamed: 'Renamed to {0}',
      deleted: 'Deleted {0}',
      exported: 'Exported {0}',
      nameNeeded: 'Type the button\'s name',
      tokenNeeded: 'The service wants its token: open this page as http://HOST:PORT/#token=SECRET',
      folder: 'Remotes folder: {0}',
      // The air conditioners' fields and values, by their names in the table.
      ac_power: 'Power', ac_mode: 'Mode', ac_temp: 'Temperature, °C', ac_fan: 'Fan', ac_swing: 'Swing',
      ac_swingh: 'Horizontal swing', ac_turbo: 'Turbo', ac_quiet: 'Quiet', ac_econo: 'Economy', ac_sleep: 'Sleep',
      ac_light: 'Light', ac_health: 'Health', ac_timer: 'Timer', ac_ontimer: 'On timer', ac_ontime: 'Switch on at',
      ac_offtimer: 'Off timer', ac_offtime: 'Switch off at',
    },
    ru: {
      remotes: 'Пульты',
      noRemotes: 'Пультов нет.',
      noButtons: 'Кнопок пока нет.',
      buttons: ['{0} кнопка', '{0} кнопки', '{0} кнопок'],
      play: 'Воспроизвести',
      signal: 'Сигнал',
      rename: 'Переименовать',
      del: 'Удалить',
      reallyDelete: 'Точно удалить?',
      save: 'Сохранить',
      cancel: 'Отмена',
      close: 'Закрыть',
      learn: 'Считать с пульта',
      learnTitle: 'Новая кнопка',
      newName: 'Название кнопки',
      replace: 'Заменить кнопку с таким названием',
      pressNow: 'Нажмите кнопку пульта',
      waiting: 'Ожидание нажатия… {0} с',
      learned: 'Считана кнопка {0}',
      learnFailed: 'Ничего не считано: {0}',
      decoded: 'Протокол',
      noLine: 'протокол не распознан',
      check: 'Самопроверка кода',
      verdict_ok: 'в допуске приёмника',
      verdict_suspect: 'вне допуска приёмника',
      worst: 'хуже всего {0}\u00a0%',
      code: 'Код',
      origin_learned: 'считана',
      origin_built: 'из протокола',
      origin_imported: 'импорт',
      exportLabel: 'Формат',
      exportButton: 'Экспорт',
      feed: 'Принятые нажатия',
      feedEmpty: 'Нажатий пока не было.',
      unknownSignal: 'неизвестный сигнал, меток: {0}',
      noMatch: 'нет такой кнопки',
      repeats: 'удержание: повторов {0}',
      live: 'На связи',
      connecting: 'Подключение…',
      reconnecting: 'Переподключение…',
      ac: 'Кондиционер',
      protocol: 'Протокол',
      send: 'Передать',
      saveAs: 'Сохранить как кнопку',
      remote: 'Пульт',
      buttonName: 'Название кнопки',
      import: 'Загрузить пульт',
      importFile: 'Файл (lircd.conf, Flipper, Pronto, любой читаемый формат)',
      chooseFile: 'Выбрать файл…',
      noFile: 'файл не выбран',
      remoteName: 'Название пульта',
      importButton: 'Загрузить',
      imported: 'Пульт {0} загружен',
      sent: 'Передано: {0}',
      saved: 'Сохранено: {0}',
      renamed: 'Новое название: {0}',
      deleted: 'Удалено: {0}',
      exported: 'Выгружен файл {0}',
      nameNeeded: 'Введите название кнопки',
      tokenNeeded: 'Сервису нужен ключ: откройте страницу как http://АДРЕС:ПОРТ/#token=КЛЮЧ',
      folder: 'Папка пультов: {0}',
      ac_power: 'Питание', ac_mode: 'Режим', ac_temp: 'Температура, °C', ac_fan: 'Вентилятор', ac_swing: 'Качание',
      ac_swingh: 'Качание по горизонтали', ac_turbo: 'Турбо', ac_quiet: 'Тихий режим', ac_econo: 'Эконом',
      ac_sleep: 'Ночной режим', ac_light: 'Подсветка', ac_health: 'Оздоровление', ac_timer: 'Таймер',
      ac_ontimer: 'Таймер включения', ac_ontime: 'Включить в', ac_offtimer: 'Таймер выключения',
      ac_offtime: 'Выключить в',
      acv_on: 'вкл', acv_off: 'выкл', acv_none: 'нет', acv_auto: 'авто', acv_cool: 'охлаждение', acv_heat: 'обогрев',
      acv_dry: 'осушение', acv_fan: 'вентиляция', acv_quiet: 'тихо', acv_turbo: 'турбо',
      acv_vertical: 'вертикально', acv_horizontal: 'горизонтально', acv_both: 'в обе стороны', acv_top: 'вверху',
      acv_middle: 'посередине', acv_bottom: 'внизу', acv_down: 'вниз',
    },
  };

  let lang = 'en';

  // The text of key in the page's language, else fallback (the service's own word).
  const word = (key, fallback) => TEXTS[lang][key] ?? fallback;

  // The text of key with {0}, {1}... replaced by args.
  function t(key, ...args) {
    let text = TEXTS[lang][key] ?? TEXTS.en[key] ?? key;
    if (Array.isArray(text)) text = text[pluralIndex(Number(args[0]))];
    return text.replace(/\{(\d)\}/g, (_, i) => String(args[Number(i)]));
  }

  function pluralIndex(n) {
    if (lang !== 'ru') return n === 1 ? 0 : 1;
    const tens = n % 100, ones = n % 10;
    if (ones === 1 && tens !== 11) return 0;
    if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) return 1;
    return 2;
  }

  // The browser's first wish among the page's languages, else the service's setting.
  function chooseLanguage(serviceLanguage) {
    for (const wish of navigator.languages || [navigator.language || '']) {
      const primary = String(wish).toLowerCase().split('-')[0];
      if (primary in TEXTS) return primary;
    }
    return serviceLanguage in TEXTS ? serviceLanguage : 'en';
  }

  // Makes an element: attrs are properties (class as className, on* as
  // listeners), children are elements or strings, which become text nodes.
  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attrs || {})) {
      if (value === undefined || value === null || value === false) continue;
      if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
      else if (name === 'class') node.className = value;
      else if (name in node) node[name] = value;
      else node.setAttribute(name, value);
    }
    for (const child of children.flat()) {
      if (child === null || child === undefined || child === false) continue;
      node.append(child instanceof Node ? child : document.createTextNode(String(child)));
    }
    return node;
  }

  const $ = (id) => document.getElementById(id);

  // ---- The service's calls ----

  const TOKEN_KEY = 'vantrel-token';

  // The token from the address's #token=..., kept for the tab and taken out of
  // the address bar; else the one kept before.
  function readToken() {
    const match = /(?:^#|&)token=([^&]*)/.exec(location.hash);
    if (match) {
      sessionStorage.setItem(TOKEN_KEY, decodeURIComponent(match[1]));
      history.replaceState(null, '', location.pathname + location.search);
    }
    return sessionStorage.getItem(TOKEN_KEY) || '';
  }
  const token = readToken();

  class ApiError extends Error {
    constructor(message, status) {
      super(message);
      this.status = status;
    }
  }

  // One call: a JSON body, or a file's bytes (import); the answer, or an
  // ApiError with the service's one line.
  async function call(method, path, body) {
    const headers = {};
    if (token) headers.Authorization = 'Bearer ' + token;
    let payload;
    if (body instanceof Blob) {
      payload = body;
      headers['Content-Type'] = body.type || 'application/octet-stream';
    } else if (body !== undefined) {
      payload = JSON.stringify(body);
      headers['Content-Type'] = 'application/json';
    }
    let answer;
    try {
      answer = await fetch(path, { method, headers, body: payload, cache: 'no-store' });
    } catch (e) {
      throw new ApiError(e.message || String(e), 0);
    }
    if (!answer.ok) {
      let message = answer.status + ' ' + answer.statusText;
      try {
        const error = await answer.json();
        if (error && typeof error.error === 'string') message = error.error;
      } catch (_) { /* not JSON: the status says it */ }
      if (answer.status === 401) message = t('tokenNeeded');
      throw new ApiError(message, answer.status);
    }
    return answer;
  }
  const getJson = async (path) => (await call('GET', path)).json();
  const postJson = async (path, body) => {
    const answer = await call('POST', path, body);
    const text = await answer.text();
    return text ? JSON.parse(text) : {};
  };

  const enc = encodeURIComponent;
  const remotePath = (remote) => '/api/remotes/' + enc(remote);
  const buttonPath = (remote, button) => remotePath(remote) + '/buttons/' + enc(button);

  // An image of the service's (the plots), fetched with the token, as a blob address.
  async function imageUrl(path) {
    const answer = await call('GET', path);
    return URL.createObjectURL(await answer.blob());
  }

  // ---- Messages ----

  let noticeTimer = 0;
  function notify(text, isError) {
    const notice = $('notice');
    notice.textContent = text;
    notice.classList.toggle('error', !!isError);
    notice.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { notice.hidden = true; }, NOTICE_MS);
  }
  const fail = (error) => notify(error.message || String(error), true);

  // Runs action with the button disabled meanwhile; its error becomes a message.
  async function busy(button, action) {
    button.disabled = true;
    try {
      await action();
    } catch (e) {
      fail(e);
    } finally {
      button.disabled = false;
    }
  }

  // ---- Remotes ----

  const remotes = new Map();  // name -> {detail, card, list, rows: Map(button -> row)}

  async function loadRemotes() {
    let list;
    try {
      list = await getJson('/api/remotes');
    } catch (e) {
      fail(e);
      return;
    }
    const names = list.map((r) => String(r.name));
    for (const name of [...remotes.keys()]) {
      if (!names.includes(name)) {
        remotes.get(name).card.remove();
        remotes.delete(name);
      }
    }
    const container = $('remotes');
    for (const name of names) {
      if (!remotes.has(name)) remotes.set(name, makeRemoteCard(name));
      container.append(remotes.get(name).card);  // in the service's order
    }
    $('no-remotes').hidden = names.length > 0;
    fillAcRemotes();
    await Promise.all(names.map(loadRemote));
  }

  async function loadRemote(name) {
    const remote = remotes.get(name);
    if (!remote) return loadRemotes();
    try {
      remote.detail = await getJson(remotePath(name));
    } catch (e) {
      if (e.status === 404) return loadRemotes();
      fail(e);
      return;
    }
    renderButtons(remote);
  }

  function makeRemoteCard(name) {
    const remote = { name, detail: null, rows: new Map() };
    remote.count = el('span', { class: 'muted' });
    remote.file = el('span', { class: 'muted file' });
    remote.list = el('ul', { class: 'buttons' });
    remote.empty = el('p', { class: 'muted', hidden: true });
    remote.learn = makeLearnForm(remote);
    remote.card = el('article', { class: 'remote' },
      el('header', { class: 'remote-head' }, el('h3', {}, name), remote.file, remote.count),
      remote.list, remote.empty, remote.learn.node, makeExportForm(remote));
    remote.card.dataset.remote = name;
    return remote;
  }

  function renderButtons(remote) {
    const buttons = (remote.detail && remote.detail.buttons) || [];
    remote.file.textContent = (remote.detail && remote.detail.file) || '';
    remote.count.textContent = t('buttons', buttons.length);
    remote.empty.textContent = t('noButtons');
    remote.empty.hidden = buttons.length > 0;
    const rows = new Map();
    for (const button of buttons) {
      const row = makeButtonRow(remote, button);
      const old = remote.rows.get(button.name);
      if (old && old.plotOpen) togglePlot(row);  // a plot open before stays open
      rows.set(button.name, row);
    }
    for (const row of remote.rows.values()) row.dispose();
    remote.list.replaceChildren(...[...rows.values()].map((row) => row.node));
    remote.rows = rows;
  }

  function makeButtonRow(remote, button) {
    const name = String(button.name);
    const row = { name, plotOpen: false, plotUrl: '' };
    const origin = button.origin ? el('span', { class: 'tag', title: button.origin }, t('origin_' + button.origin)) : null;
    row.label = el('span', { class: 'button-name' }, name);
    row.plot = el('div', { class: 'plot', hidden: true });
    const play = el('button', { type: 'button', class: 'primary play' }, t('play'));
    play.addEventListener('click', () => busy(play, async () => {
      await postJson('/api/send', { Remote: remote.name, Button: name });
      glow(row, 'sent');
    }));
    const signal = el('button', { type: 'button', class: 'signal' }, t('signal'));
    signal.addEventListener('click', () => togglePlot(row));
    const rename = el('button', { type: 'button', class: 'rename' }, t('rename'));
    rename.addEventListener('click', () => startRename(remote, row));
    const del = el('button', { type: 'button', class: 'danger delete' }, t('del'));
    let armed = 0;
    del.addEventListener('click', () => {
      if (!armed) {
        del.textContent = t('reallyDelete');
        armed = setTimeout(() => { armed = 0; del.textContent = t('del'); }, DELETE_CONFIRM_MS);
        return;
      }
      clearTimeout(armed);
      busy(del, async () => {
        await call('DELETE', buttonPath(remote.name, name), {});
        notify(t('deleted', name));
        await loadRemote(remote.name);
      });
    });
    row.actions = el('span', { class: 'actions' }, play, signal, rename, del);
    row.node = el('li', { class: 'button-row' },
      el('span', { class: 'button-text' }, row.label, origin,
        el('span', { class: 'line' + (button.line ? '' : ' muted') }, button.line || t('noLine'))),
      row.actions, row.plot);
    row.node.dataset.button = name;
    row.path = buttonPath(remote.name, name) + '/plot.svg';
    row.dispose = () => { if (row.plotUrl) URL.revokeObjectURL(row.plotUrl); };
    return row;
  }

  async function togglePlot(row) {
    row.plotOpen = !row.plotOpen;
    row.plot.hidden = !row.plotOpen;
    if (!row.plotOpen || row.plotUrl) return;
    try {
      row.plotUrl = await imageUrl(row.path);
      row.plot.replaceChildren(el('img', { src: row.plotUrl, alt: t('signal') + ': ' + row.name }));
    } catch (e) {
      row.plot.replaceChildren(el('p', { class: 'error' }, e.message));
    }
  }

  function startRename(remote, row) {
    const input = el('input', { value: row.name, maxLength: 200, autocomplete: 'off', 'aria-label': t('rename') });
    const save = el('button', { type: 'submit', class: 'primary' }, t('save'));
    const cancel = el('button', { type: 'button' }, t('cancel'));
    const form = el('form', { class: 'rename-form' }, input, save, cancel);
    const restore = () => form.replaceWith(row.label);
    cancel.addEventListener('click', restore);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const to = input.value.trim();
      if (!to) return notify(t('nameNeeded'), true);
      if (to === row.name) return restore();
      busy(save, async () => {
        await postJson(buttonPath(remote.name, row.name) + '/rename', { To: to });
        notify(t('renamed', to));
        await loadRemote(remote.name);
      });
    });
    row.label.replaceWith(form);
    input.focus();
    input.select();
  }

  // A button row glows for a moment: kind 'sent' after a send, 'pressed' after a matching press.
  function glow(row, kind) {
    row.node.classList.remove(kind);
    void row.node.offsetWidth;  // restarts the animation
    row.node.classList.add(kind);
    setTimeout(() => row.node.classList.remove(kind), GLOW_MS);
  }

  function findRow(remoteName, buttonName) {
    const remote = remotes.get(String(remoteName));
    return remote ? remote.rows.get(String(buttonName)) : undefined;
  }

  // ---- Learning ----

  function makeLearnForm(remote) {
    const name = el('input', { maxLength: 200, autocomplete: 'off', placeholder: t('newName'), 'aria-label': t('newName'),
      class: 'learn-name' });
    const replace = el('input', { type: 'checkbox', class: 'learn-replace' });
    const start = el('button', { type: 'submit', class: 'primary learn-start' }, t('learn'));
    const status = el('div', { class: 'learn-status', hidden: true, 'aria-live': 'polite' });
    const form = el('form', { class: 'learn' },
      el('h4', {}, t('learnTitle')),
      el('div', { class: 'learn-row' }, name, start),
      el('label', { class: 'check' }, replace, t('replace')),
      status);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const button = name.value.trim();
      if (!button) return notify(t('nameNeeded'), true);
      learn(remote, button, replace.checked, { name, start, status });
    });
    return { node: form, status };
  }

  async function learn(remote, button, replace, parts) {
    const { name, start, status } = parts;
    name.disabled = start.disabled = true;
    const began = Date.now();
    const waiting = el('span', {}, t('waiting', 0));
    const timer = setInterval(() => { waiting.textContent = t('waiting', Math.floor((Date.now() - began) / 1000)); }, 250);
    status.replaceChildren(
      el('p', { class: 'press-now' }, t('pressNow')),
      el('progress', { class: 'learn-progress' }),
      el('p', { class: 'muted' }, waiting));
    status.hidden = false;
    status.classList.remove('done');
    try {
      const result = await postJson('/api/learn', { Remote: remote.name, Button: button, Replace: replace });
      status.replaceChildren(...learnResult(result, status));
      status.classList.add('done');
      name.value = '';
      await loadRemote(remote.name);
    } catch (e) {
      status.replaceChildren(el('p', { class: 'error' }, t('learnFailed', e.message)), closeButton(status));
    } finally {
      clearInterval(timer);
      name.disabled = start.disabled = false;
    }
  }

  function closeButton(status) {
    return el('button', { type: 'button', class: 'close', onclick: () => { status.hidden = true; } }, t('close'));
  }

  function learnResult(result, status) {
    const check = result.Check || {};
    const verdict = check.Verdict ? t('verdict_' + check.Verdict) : '';
    const worst = typeof check.WorstDeviation === 'number'
      ? t('worst', (check.WorstDeviation * 100).toFixed(1)) : '';
    const plot = el('div', { class: 'plot' });
    if (typeof result.Plot === 'string' && result.Plot.startsWith('/api/')) {
      imageUrl(result.Plot)
        .then((url) => {
          if (status.plotUrl) URL.revokeObjectURL(status.plotUrl);  // the last learn's
          status.plotUrl = url;
          plot.replaceChildren(el('img', { src: url, alt: t('signal') + ': ' + (result.Button || '') }));
        })
        .catch((e) => plot.replaceChildren(el('p', { class: 'error' }, e.message)));
    }
    const ok = check.Verdict === 'ok';
    return [
      el('p', { class: 'learned' }, t('learned', result.Button || '')),
      el('dl', { class: 'result' },
        el('dt', {}, t('decoded')), el('dd', { class: 'line learn-line' }, result.Line || t('noLine')),
        el('dt', {}, t('check')),
        el('dd', { class: 'verdict ' + (ok ? 'ok' : 'warn') }, [verdict, worst].filter(Boolean).join(', ')),
        el('dt', {}, t('code')), el('dd', { class: 'code' }, result.Code || '')),
      plot,
      closeButton(status),
    ];
  }

  // ---- Export ----

  function makeExportForm(remote) {
    const format = el('select', { 'aria-label': t('exportLabel') },
      EXPORT_FORMATS.map(([name]) => el('option', { value: name }, name)));
    const go = el('button', { type: 'submit' }, t('exportButton'));
    const form = el('form', { class: 'export' }, el('label', {}, el('span', {}, t('exportLabel')), format), go);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      busy(go, () => download(remote.name, format.value));
    });
    return form;
  }

  async function download(remoteName, format) {
    const answer = await call('GET', remotePath(remoteName) + '/export?format=' + enc(format));
    const suffix = (EXPORT_FORMATS.find(([name]) => name === format) || [format, 'txt'])[1];
    const named = /filename\*?=(?:UTF-8'')?"?([^";]+)"?/i.exec(answer.headers.get('Content-Disposition') || '');
    const fileName = named ? decodeURIComponent(named[1]) : remoteName + '.' + suffix;
    const url = URL.createObjectURL(await answer.blob());
    const link = el('a', { href: url, download: fileName, hidden: true });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    notify(t('exported', fileName));
  }

  // ---- Import ----

  function setUpImport() {
    const file = $('import-file'), name = $('import-name');
    const shown = $('import-file-name');
    const showChoice = () => {
      const chosen = file.files[0];
      shown.textContent = chosen ? chosen.name : t('noFile');
      if (chosen && !name.value) name.value = chosen.name.replace(/\.[^.]*$/, '');
    };
    file.addEventListener('change', showChoice);
    const form = $('import-form');
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const chosen = file.files[0];
      const remote = name.value.trim();
      if (!chosen) return notify(t('noFile'), true);
      if (!remote) return;
      busy(form.querySelector('button'), async () => {
        await postJson('/api/import?name=' + enc(remote), chosen);
        notify(t('imported', remote));
        form.reset();
        showChoice();
        await loadRemotes();
      });
    });
  }

  // ---- The feed of received presses ----

  function addPress(data) {
    const press = (data && data.IrReceived) || data || {};
    const feed = $('feed');
    // The receiver's line (the protocol's, or the generic one of a press no protocol explains).
    const line = String(press.Line || press.Decoded || '')
      || (press.Protocol && press.Protocol !== 'UNKNOWN' ? String(press.Protocol) : t('unknownSignal', press.Marks ?? '?'));
    const matched = press.Remote !== undefined && press.Button !== undefined;
    const repeat = Number(press.Repeat) || 0;
    const key = line + '\n' + (matched ? press.Remote + '\n' + press.Button : '');
    const top = feed.firstElementChild;
    if (repeat > 0 && top && top.dataset.key === key) {
      // A held button: its entry counts the repeats instead of filling the feed.
      top.querySelector('.repeat').textContent = '×' + (repeat + 1);
      top.querySelector('.repeat').title = t('repeats', repeat);
      top.querySelector('time').textContent = clock(new Date());
    } else {
      const item = el('li', { class: 'press' + (matched ? ' matched' : '') },
        el('time', {}, clock(new Date())),
        el('span', { class: 'line' }, line),
        matched
          ? el('span', { class: 'match' }, el('span', { class: 'match-remote' }, String(press.Remote)),
            el('span', { class: 'match-button' }, String(press.Button)))
          : el('span', { class: 'match muted' }, t('noMatch')),
        el('span', { class: 'repeat', title: repeat ? t('repeats', repeat) : '' }, repeat ? '×' + (repeat + 1) : ''));
      item.dataset.key = key;
      feed.prepend(item);
      while (feed.children.length > FEED_LENGTH) feed.lastElementChild.remove();
    }
    $('feed-empty').hidden = true;
    if (matched) {
      const row = findRow(press.Remote, press.Button);
      if (row) glow(row, 'pressed');
    }
  }

  const clock = (date) => date.toLocaleTimeString(lang, { hour12: false });

  // ---- The event stream ----

  let events = null;
  let everOpen = false;

  function setConnection(state) {
    const badge = $('connection');
    badge.dataset.state = state;
    badge.textContent = t(state);
  }

  function connect() {
    if (events) events.close();
    setConnection(everOpen ? 'reconnecting' : 'connecting');
    events = new EventSource('/api/events' + (token ? '?token=' + enc(token) : ''));
    events.addEventListener('open', () => {
      setConnection('live');
      // After a restart of the service the remotes may have changed meanwhile.
      if (everOpen) loadAll();
      everOpen = true;
    });
    events.addEventListener('error', () => {
      setConnection(everOpen ? 'reconnecting' : 'connecting');
      // The browser tries again by itself unless the service answered with an
      // error; then the stream is opened anew after a pause.
      if (events.readyState === EventSource.CLOSED) setTimeout(connect, RECONNECT_MS);
    });
    const on = (name, handler) => events.addEventListener(name, (event) => {
      let data;
      try {
        data = JSON.parse(event.data);
      } catch (_) {
        return;
      }
      handler(data || {});
    });
    on('press', addPress);
    on('learned', (data) => data.Remote !== undefined ? loadRemote(String(data.Remote)) : loadRemotes());
    on('changed', (data) => data.Remote !== undefined ? loadRemote(String(data.Remote)) : loadRemotes());
    on('sent', (data) => {
      const row = findRow(data.Remote, data.Button);
      if (row) glow(row, 'sent');
    });
  }

  // ---- The air-conditioner form ----

  let acTable = [];

  async function loadAc() {
    try {
      acTable = await getJson('/api/ac');
    } catch (_) {
      acTable = [];  // a service without the table: the form stays hidden
    }
    if (!Array.isArray(acTable)) acTable = [];
    $('ac').hidden = acTable.length === 0;
    const protocol = $('ac-protocol');
    const chosen = protocol.value;
    protocol.replaceChildren(...acTable.map((row) => el('option', { value: row.protocol }, row.protocol)));
    if (acTable.some((row) => row.protocol === chosen)) protocol.value = chosen;
    renderAcFields();
  }

  function renderAcFields() {
    const row = acTable.find((r) => r.protocol === $('ac-protocol').value);
    const fields = (row && row.fields) || [];
    $('ac-fields').replaceChildren(...fields.map((field) => {
      let control;
      if (Array.isArray(field.values)) {
        control = el('select', {}, field.values.map((v) => el('option', { value: v }, word('acv_' + v, String(v)))));
        if (field.default !== undefined) control.value = String(field.default);
      } else if (field.kind === 'time') {
        control = el('input', { type: 'time', step: 60 * (field.step_minutes || 1), value: field.default || '00:00',
          required: true });
      } else {
        control = el('input', { type: 'number', min: field.min, max: field.max, step: field.step || 1,
          value: field.default ?? field.min ?? '', required: true });
      }
      control.dataset.field = field.name;
      control.dataset.numeric = control.type === 'number' ? '1' : '';
      return el('label', {}, el('span', {}, word('ac_' + field.name, String(field.name))), control);
    }));
  }

  function acSettings() {
    const settings = {};
    for (const control of $('ac-fields').querySelectorAll('[data-field]')) {
      settings[control.dataset.field] = control.dataset.numeric ? Number(control.value) : control.value;
    }
    return { Protocol: $('ac-protocol').value, Settings: settings };
  }

  function fillAcRemotes() {
    const select = $('ac-remote');
    const chosen = select.value;
    select.replaceChildren(...[...remotes.keys()].map((name) => el('option', { value: name }, name)));
    if (remotes.has(chosen)) select.value = chosen;
  }

  function setUpAc() {
    $('ac-protocol').addEventListener('change', renderAcFields);
    const form = $('ac-form');
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      busy(form.querySelector('button[type=submit]'), async () => {
        const body = acSettings();
        await postJson('/api/ac/send', body);
        notify(t('sent', body.Protocol));
      });
    });
    const save = $('ac-save');
    save.addEventListener('click', () => {
      const remote = $('ac-remote').value, button = $('ac-name').value.trim();
      if (!button) return notify(t('nameNeeded'), true);
      if (!remote || !form.reportValidity()) return;
      busy(save, async () => {
        await postJson(buttonPath(remote, button) + '/ac', acSettings());
        notify(t('saved', button));
        $('ac-name').value = '';
        await loadRemote(remote);
      });
    });
  }

  // ---- Start ----

  function applyTexts() {
    document.documentElement.lang = lang;
    for (const node of document.querySelectorAll('[data-t]')) node.textContent = t(node.dataset.t);
  }

  async function loadAll() {
    await Promise.all([loadRemotes(), loadAc()]);
  }

  async function start() {
    let service = {};
    try {
      service = await getJson('/api/service');
    } catch (e) {
      fail(e);
    }
    lang = chooseLanguage(service.language);
    applyTexts();
    if (service.version) $('version').textContent = String(service.version);
    if (service.remotes_folder) $('folder').textContent = t('folder', service.remotes_folder);
    setUpImport();
    setUpAc();
    connect();
    await loadAll();
  }

  start();
})();
