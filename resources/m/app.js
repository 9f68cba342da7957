// The mobile page of the Songda dynamic server: login, item lookup and the named queries of
// websrv.ini. It talks to the same handler as the mobile apps (P-action parameters, P-Result
// header) and keeps the token only for the browser tab.
(function () {
  'use strict';

  var TEXTS = {
    zh: {
      title: 'Songda 移动查询', login: '登录', user: '用户名', password: '口令', signin: '登录',
      logout: '退出登录', items: '查找物品', itemHint: '物品编码或名称', find: '查找',
      queries: '查询', run: '执行', none: '没有找到数据。', lang: 'English',
      expired: '登录已过期，请重新登录。', failed: '无法连接服务器。', truncated: '只显示前 %s 行。',
      noQueries: '服务器没有定义查询。', rows: '%s 行', row: '1 行'
    },
    en: {
      title: 'Songda mobile', login: 'Log in', user: 'User name', password: 'Password', signin: 'Log in',
      logout: 'Log out', items: 'Find items', itemHint: 'Item code or name', find: 'Find',
      queries: 'Queries', run: 'Run', none: 'No data found.', lang: '中文',
      expired: 'Your login has expired: please log in again.', failed: 'The server cannot be reached.',
      truncated: 'Only the first %s rows are shown.', noQueries: 'The server defines no queries.', rows: '%s rows', row: '1 row'
    }
  };

  var params = new URLSearchParams(location.search);
  var lang = params.get('lang') || localStorage.getItem('songda.lang') ||
             ((navigator.language || '').toLowerCase().indexOf('zh') === 0 ? 'zh' : 'en');
  if (!TEXTS[lang]) lang = 'en';
  var token = sessionStorage.getItem('songda.token') || '';

  function $(id) { return document.getElementById(id); }
  function t(key, arg) { var s = TEXTS[lang][key] || key; return arg === undefined ? s : s.replace('%s', arg); }

  function applyTexts() {
    document.documentElement.lang = lang === 'zh' ? 'zh-CN' : 'en';
    document.title = t('title');
    document.querySelectorAll('[data-t]').forEach(function (el) { el.textContent = t(el.getAttribute('data-t')); });
    document.querySelectorAll('[data-ph]').forEach(function (el) { el.placeholder = t(el.getAttribute('data-ph')); });
    $('lang').textContent = t('lang');
  }

  function say(text, ok) {
    var m = $('message');
    m.textContent = text;
    m.className = ok ? 'ok' : '';
    m.hidden = !text;
    clearTimeout(say.timer);
    if (text) say.timer = setTimeout(function () { m.hidden = true; }, 4000);
  }

  // One request to the handler: form-encoded POST, the answer as {result, body, truncated}.
  function call(fields, path) {
    var body = new URLSearchParams();
    Object.keys(fields).forEach(function (k) { body.append(k, fields[k]); });
    return fetch(path || '/', { method: 'POST', body: body }).then(function (r) {
      return r.json().then(function (json) {
        return { result: r.headers.get('P-Result'), body: json, truncated: r.headers.get('P-Truncated') };
      });
    });
  }

  function failed(answer) {
    if (answer.result === '48') { setToken(''); say(t('expired')); return true; }
    if (answer.result !== '0') { say(answer.body && answer.body.msg ? answer.body.msg : t('failed')); return true; }
    return false;
  }

  function setToken(value) {
    token = value;
    if (value) sessionStorage.setItem('songda.token', value); else sessionStorage.removeItem('songda.token');
    $('login-view').hidden = !!value;
    $('work-view').hidden = !value;
    $('logout').hidden = !value;
    if (value) loadQueries();
  }

  function cellText(value) { return value === null || value === undefined ? '' : String(value); }

  // A result as a table; one item (asRecord) as a list of name and value.
  function render(target, answer, asRecord) {
    var meta = answer.body.meta || [], data = answer.body.data || [];
    target.textContent = '';
    if (!data.length) { var p = document.createElement('p'); p.className = 'note'; p.textContent = t('none'); target.appendChild(p); return; }
    if (asRecord && data.length === 1) {
      var dl = document.createElement('dl');
      meta.forEach(function (m, i) {
        var dt = document.createElement('dt'), dd = document.createElement('dd');
        dt.textContent = m.name; dd.textContent = cellText(data[0][i]);
        dl.appendChild(dt); dl.appendChild(dd);
      });
      target.appendChild(dl);
    } else {
      var table = document.createElement('table'), head = table.createTHead().insertRow();
      meta.forEach(function (m) { var th = document.createElement('th'); th.textContent = m.name; head.appendChild(th); });
      var tbody = table.createTBody();
      data.forEach(function (row) {
        var tr = tbody.insertRow();
        row.forEach(function (v) { var td = tr.insertCell(); td.textContent = cellText(v); if (typeof v === 'number') td.className = 'num'; });
      });
      target.appendChild(table);
    }
    var note = document.createElement('p');
    note.className = 'note';
    note.textContent = answer.truncated ? t('truncated', answer.truncated) : data.length === 1 ? t('row') : t('rows', data.length);
    target.appendChild(note);
  }

  function loadQueries() {
    // The token travels in the body, never in an address a proxy or the history keeps.
    call({ 'V-token': token }, '/m/queries.json').then(function (answer) {
      if (failed(answer)) return;
      var box = $('queries');
      box.textContent = '';
      if (!answer.body.queries.length) { var p = document.createElement('p'); p.className = 'note'; p.textContent = t('noQueries'); box.appendChild(p); }
      answer.body.queries.forEach(function (q) {
        var details = document.createElement('details'), summary = document.createElement('summary');
        summary.textContent = q.name;
        details.appendChild(summary);
        var form = document.createElement('form');
        form.dataset.action = q.name;
        q.vars.forEach(function (v) {
          var label = document.createElement('label'), span = document.createElement('span'), input = document.createElement('input');
          span.textContent = v; input.name = v;
          label.appendChild(span); label.appendChild(input); form.appendChild(label);
        });
        var run = document.createElement('button');
        run.type = 'submit'; run.textContent = t('run');
        form.appendChild(run);
        var result = document.createElement('div');
        result.className = 'result';
        form.appendChild(result);
        form.addEventListener('submit', function (e) {
          e.preventDefault();
          var fields = { 'P-action': q.name, 'V-token': token };
          q.vars.forEach(function (v) { fields[v] = form.elements[v].value; });
          call(fields).then(function (answer) { if (!failed(answer)) render(result, answer); })
            .catch(function () { say(t('failed')); });
        });
        details.appendChild(form);
        box.appendChild(details);
      });
    }).catch(function () { say(t('failed')); });
  }

  $('login-form').addEventListener('submit', function (e) {
    e.preventDefault();
    call({ 'P-action': 'login', 'V-username': $('username').value, 'V-password': $('password').value })
      .then(function (answer) { if (!failed(answer)) { $('password').value = ''; say(''); setToken(answer.body.token); } })
      .catch(function () { say(t('failed')); });
  });

  // An exact item code first; otherwise the items whose code starts with or whose name holds the text.
  $('item-form').addEventListener('submit', function (e) {
    e.preventDefault();
    var q = $('item-query').value.trim(), target = $('item-result');
    call({ 'P-action': 'anitem', 'V-token': token, 'V-partnumber': q }).then(function (answer) {
      if (failed(answer)) return;
      if (answer.body.data.length) { render(target, answer, true); return; }
      return call({ 'V-token': token, 'q': q }, '/m/items.json').then(function (found) { if (!failed(found)) render(target, found); });
    }).catch(function () { say(t('failed')); });
  });

  $('lang').addEventListener('click', function () {
    lang = lang === 'zh' ? 'en' : 'zh';
    localStorage.setItem('songda.lang', lang);
    applyTexts();
    if (token) loadQueries();
  });
  $('logout').addEventListener('click', function () { setToken(''); });

  applyTexts();
  setToken(token);
})();
