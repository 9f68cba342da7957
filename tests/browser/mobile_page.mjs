// Opens the dynamic server's mobile page in Debian's headless Chromium at a phone's size, logs in,
// looks up an item by code and by name, runs a named query, and photographs each language.
//   node mobile_page.mjs BASE_URL USER PASSWORD SCREENSHOT_DIR
// Exit code 0 when every step showed what it should.
import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';

const [base, user, password, shots] = process.argv.slice(2);
mkdirSync(shots, { recursive: true });

const texts = {
  zh: { signin: '登录', find: '查找', run: '执行', rows: '1 行' },
  en: { signin: 'Log in', find: 'Find', run: 'Run', rows: '1 row' },
};

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
});
try {
  for (const lang of ['zh', 'en']) {
    const t = texts[lang];
    const page = await browser.newPage({ viewport: { width: 360, height: 740 }, deviceScaleFactor: 1 });
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(`${base}/m/?lang=${lang}`);
    assert.equal(await page.locator('#login-form button[type=submit]').textContent(), t.signin);
    await page.screenshot({ path: `${shots}/mobile-${lang}-login.png` });

    // A wrong password is told and keeps the login form.
    await page.fill('#username', user);
    await page.fill('#password', 'wrong');
    await page.click('#login-form button[type=submit]');
    await page.locator('#message').waitFor({ state: 'visible' });
    assert.ok(await page.locator('#login-view').isVisible());
    await page.waitForTimeout(600);  // the service's delay after a failed login

    await page.fill('#password', password);
    await page.click('#login-form button[type=submit]');
    await page.locator('#work-view').waitFor({ state: 'visible' });

    // An exact code shows the item as a list; a part of a name shows the matching items.
    await page.fill('#item-query', 'A1');
    await page.click('#item-form button[type=submit]');
    await page.locator('#item-result dl').waitFor();
    const item = await page.locator('#item-result dl').textContent();
    assert.match(item, /Bolt "M8"/);
    await page.fill('#item-query', 'alloy');
    await page.click('#item-form button[type=submit]');
    await page.locator('#item-result table').waitFor();
    assert.match(await page.locator('#item-result table').textContent(), /E1/);

    // The first named query as a form.
    const query = page.locator('#queries details').first();
    await query.locator('summary').click();
    await query.locator('input[name="name"]').fill('olt');
    await query.locator('button[type=submit]').click();
    await query.locator('table').waitFor();
    assert.match(await query.locator('table').textContent(), /A1/);
    assert.match(await query.locator('.note').textContent(), new RegExp(t.rows));

    // Nothing wider than the phone.
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(width <= 360, `the page is ${width} px wide`);
    await page.screenshot({ path: `${shots}/mobile-${lang}.png`, fullPage: true });
    assert.deepEqual(errors, []);
    await page.close();
  }
} finally {
  await browser.close();
}
console.log('mobile page: all steps passed');
