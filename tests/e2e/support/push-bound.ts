// A message sent to a user before their page's push connection is bound waits in the offline list, which is
// caught up quietly (no chime, no notification). A scenario about live alerts waits for the bind first.
import type { ConsoleMessage, Page } from '@playwright/test';

/**
 * Resolves once the page reports its push connection bound. Ask for it as soon as the page exists: the main
 * window shows its list before it connects, so the report comes after that.
 */
export function whenPushBound(page: Page): Promise<void> {
  return new Promise((done) => {
    const onConsole = (message: ConsoleMessage) => {
      if (message.text() !== '推送连接已绑定') return;
      page.off('console', onConsole);
      done();
    };
    page.on('console', onConsole);
  });
}
