// Conversation-list steps: the entry of a conversation, its badge and menu, the tab badge, and sending through
// the REST API as the logged-in person of a page (for messages the composer does not need to type).
import { expect, type Page } from '@playwright/test';

/** The list entry of a conversation, e.g. entry(page, 'chat', 10002). */
export const entry = (page: Page, type: 'chat' | 'group' | 'system' | 'official', id: number) =>
  page.locator(`[data-test="reply-item"][data-reply="${type}:${id}"]`);

/** The number on the messages tab of the menu bar ("" when hidden). */
export async function chatTabBadge(page: Page): Promise<string> {
  const badge = page.getByTestId('menu-chat').locator('.el-badge__content');
  if (!(await badge.isVisible())) return '';
  return (await badge.textContent())?.trim() ?? '';
}

export async function entryMenu(page: Page, type: 'chat' | 'group', id: number, item: 'top' | 'read' | 'delete') {
  await entry(page, type, id).click({ button: 'right' });
  await page.getByTestId(`reply-menu-${item}`).click();
  await expect(page.getByTestId('reply-menu')).toHaveCount(0);
}

/** POSTs JSON to the API as the page's logged-in person; returns the envelope. */
export function postAs(page: Page, apiBase: string, path: string, body: unknown): Promise<{ code: number; data?: unknown }> {
  return page.evaluate(
    async ([url, body]) => {
      const answer = await fetch(url, {
        method: 'POST',
        headers: { 'access-token': localStorage.getItem('token') ?? '', 'content-type': 'application/json' },
        body: JSON.stringify(body),
      });
      return answer.json();
    },
    [apiBase + path, body] as const,
  );
}
