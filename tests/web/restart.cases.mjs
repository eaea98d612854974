// The page as an installed app uses it: the notes in a real profile survive the browser's restart,
// and the browser finds the page installable (manifest, icons, service worker).
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { chromium } from 'playwright-core';
import { documentText, mouseStroke, pageUrl, viewport, waitForStore, waitStarted } from './board-page.mjs';

// A browser of its own on a profile folder, as a panel's browser keeps one between starts.
async function openProfile(profile) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.QUORVEL_CHROMIUM || '/usr/bin/chromium', viewport,
  });
  const page = context.pages()[0] || await context.newPage();
  return { context, page };
}

test('the notes survive a restart of the browser, and the page can be installed', async () => {
  const profile = await mkdtemp(join(tmpdir(), 'quorvel-web-profile-'));
  let context = null;
  let page = null;
  try {
    ({ context, page } = await openProfile(profile));
    await page.goto(new URL('manifest.webmanifest', pageUrl).href);
    await page.evaluate((text) => localStorage.setItem('quorvel.doc', text), documentText(0));
    await page.goto(new URL('index.html', pageUrl).href);
    await waitStarted(page);
    await mouseStroke(page, [[300, 300], [450, 380], [600, 300]], 10);
    const drawn = await waitForStore(page, (s) => s.items === 1, { pick: 'text' });
    assert.equal(drawn.items, 1, 'the stroke is stored');
    const id = JSON.parse(drawn.text).pages[0].items[0].id;

    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'nothing keeps the browser from installing the page');
    await context.close();
    context = null;

    ({ context, page } = await openProfile(profile));
    await page.goto(new URL('index.html', pageUrl).href);
    await waitStarted(page);
    const again = await waitForStore(page, (s) => s.items === 1, { pick: 'text' });
    assert.equal(JSON.parse(again.text).pages[0].items[0].id, id, 'the same stroke after the restart');
  } finally {
    if (context) await context.close();
    await rm(profile, { recursive: true, force: true });
  }
});
