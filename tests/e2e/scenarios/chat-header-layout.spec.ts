// The chat header stays on one line at the host window's minimum size (880 × 620): a long group name is cut
// with an ellipsis and the buttons keep their row, whatever the name holds.
import { test, expect } from '@playwright/test';
import { startDevserver } from '../support/devserver';
import { launchChromium } from '../support/session';
import { apiLogin } from '../support/peer';
import { LIN, PRODUCT_GROUP, loggedIn, openChat } from '../support/chat';

// A name as long as the server takes, of CJK characters, spaces, "+", "&" and an emoji (one login: logging in is
// slow on purpose).
const NAMES = ['群'.repeat(86) + ' A + B & C 🎉'];

test('the chat header does not wrap at the minimum window size', async ({}, info) => {
  test.setTimeout(240_000);
  const server = await startDevserver({ demo: true });
  const browser = await launchChromium();
  try {
    const token = await apiLogin(server.apiBase, LIN.phone);
    for (const [n, name] of NAMES.entries()) {
      const answer = await fetch(`${server.apiBase}/group/${PRODUCT_GROUP}/name?name=${encodeURIComponent(name)}`, {
        method: 'PATCH',
        headers: { 'access-token': token },
      });
      expect(((await answer.json()) as { code: number }).code).toBe(200);
      // A fresh login reads the group list anew.
      const page = await loggedIn(browser, server.apiBase, LIN.phone);
      await page.setViewportSize({ width: 880, height: 620 });
      await openChat(page, server.apiBase, PRODUCT_GROUP, '3');
      await expect(page.getByTestId('chat-title')).toContainText(name.slice(0, 10));
      const head = page.locator('.chat-header');
      const tops = await head
        .locator('.chat-header__actions button')
        .evaluateAll((all) => all.map((b) => Math.round(b.getBoundingClientRect().top)));
      expect(new Set(tops).size).toBe(1);
      expect((await page.getByTestId('chat-title').boundingBox())!.height).toBeLessThan(30); // one line of 16 px text
      expect((await head.boundingBox())!.height).toBeLessThan(60);
      await page.screenshot({ path: info.outputPath(`chat-header-${n}.png`) });
      await page.context().close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
});
