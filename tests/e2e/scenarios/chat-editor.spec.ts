// The editor sends what was typed: line breaks by Ctrl+Enter or Shift+Enter (or by Enter when Enter does not
// send), typed Markdown lists and fenced code, all as the receiver sees them.
import { test, expect, type Page } from '@playwright/test';
import type { Devserver } from '../support/devserver';
import { CHEN, LIN, openChat, useChatPair } from '../support/chat';

const pair = useChatPair();
let server: Devserver;
let lin: Page;
let chen: Page;
test.beforeAll(() => ({ server, lin, chen } = pair));

/** Types line by line, pressing `breakKey` between lines and `sendKey` at the end. */
async function typeLines(lines: string[], breakKey: string, sendKey: string) {
  const editor = lin.getByTestId('chat-editor');
  await editor.click();
  for (const [i, line] of lines.entries()) {
    if (i > 0) await lin.keyboard.press(breakKey);
    await editor.pressSequentially(line);
  }
  await lin.keyboard.press(sendKey);
}

const received = (first: string) => chen.getByTestId('bubble').filter({ hasText: first }).last();
const shownLines = (bubble: ReturnType<Page['locator']>) =>
  bubble.evaluate((el: HTMLElement) => el.innerText.split('\n').map((l) => l.trim()).filter(Boolean));

async function setEnterSends(on: boolean) {
  await lin.evaluate(([id, on]) => localStorage.setItem(`isEnter_${id}`, JSON.stringify(on)), [LIN.id, on] as const);
  await lin.reload();
}

test('lines typed with Ctrl+Enter and Shift+Enter arrive as lines; Markdown lists and code arrive as such', async () => {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await openChat(chen, server.apiBase, LIN.id, '0');

  await lin.getByTestId('chat-editor').click();
  await lin.getByTestId('chat-editor').pressSequentially('第一行');
  await lin.keyboard.press('Control+Enter');
  await lin.getByTestId('chat-editor').pressSequentially('第二行');
  await lin.keyboard.press('Shift+Enter');
  await lin.getByTestId('chat-editor').pressSequentially('第三行 <b>不加粗</b>');
  await lin.keyboard.press('Enter');
  const lines = received('第一行');
  await expect(lines).toBeVisible();
  expect(await shownLines(lines)).toEqual(['第一行', '第二行', '第三行 <b>不加粗</b>']);
  await expect(lines.locator('b')).toHaveCount(0);

  await typeLines(['购物清单', '- 苹果', '- 香蕉 & 梨'], 'Control+Enter', 'Enter');
  const list = received('购物清单');
  await expect(list.locator('li')).toHaveText(['苹果', '香蕉 & 梨']);

  await typeLines(['```js', 'if (a < b && c) {', '  go();', '}', '```'], 'Shift+Enter', 'Enter');
  const code = chen.getByTestId('bubble').locator('pre code').last();
  await expect(code).toHaveText('if (a < b && c) {\n  go();\n}\n');

  // The sender's own copy reads the same.
  expect(await shownLines(lin.getByTestId('bubble').filter({ hasText: '第一行' }).last())).toEqual(['第一行', '第二行', '第三行 <b>不加粗</b>']);
});

test('with Enter not sending, Enter breaks the line and Ctrl+Enter sends', async () => {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await openChat(chen, server.apiBase, LIN.id, '0');
  await setEnterSends(false);
  try {
    await expect(lin.getByTestId('chat-editor')).toBeVisible();
    await typeLines(['回车换行', '第二行'], 'Enter', 'Control+Enter');
    const lines = received('回车换行');
    await expect(lines).toBeVisible();
    expect(await shownLines(lines)).toEqual(['回车换行', '第二行']);
    await expect(lin.getByTestId('chat-editor')).toHaveText('');
  } finally {
    await setEnterSends(true);
  }
});
