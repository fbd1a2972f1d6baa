import { describe, expect, it, vi } from 'vitest';
import { NO_HOOK_TEXT, runMenuItem, sendToAccount, visibleText, type AccountState, type HookAnswer } from './conversation';
import type { MenuItem } from './menu-tree';

function setup(answer: HookAnswer | Error = { code: 200, data: { content: '已收到', format: 0 } }, account: Partial<AccountState> = {}) {
  const log: string[] = [];
  const ports = {
    storeOwn: vi.fn(async (content: string) => void log.push(`own:${content}`)),
    storeAccount: vi.fn(async (m: { content: string; format: number }) => void log.push(`account:${m.format}:${m.content}`)),
    post: vi.fn(async (_url: string, body: Record<string, unknown>) => {
      log.push(`post:${JSON.stringify(body)}`);
      if (answer instanceof Error) throw answer;
      return answer;
    }),
    openPage: vi.fn((url: string, title: string) => void log.push(`open:${url}:${title}`)),
    error: vi.fn((t: string) => void log.push(`error:${t}`)),
  };
  const state: AccountState = { id: 2, name: '澜歌资讯', webhook: 'http://127.0.0.1:1/micro/hook/2', userId: 10000, removed: false, ...account };
  return { ports, state, log };
}

describe('sending text to a service account', () => {
  it.each([
    ['the answer becomes the account message', {}, { code: 200, data: { content: '已收到', format: 0 } }, ['own:你好', 'post', 'account:0:已收到']],
    ['without a web hook the text stays and the user is told', { webhook: '' }, undefined, ['own:你好', `error:${NO_HOOK_TEXT}`]],
    ['a removed conversation asks nobody', { removed: true }, undefined, ['own:你好']],
    ['a refused answer shows nothing', {}, { code: 403, data: null }, ['own:你好', 'post']],
    ['a failed request shows nothing', {}, new Error('offline'), ['own:你好', 'post']],
    ['an answer without text content shows nothing', {}, { code: 200, data: { format: 0 } }, ['own:你好', 'post']],
  ] as const)('%s', async (_name, account, answer, expected) => {
    const { ports, state, log } = setup(answer as never, account);
    expect(await sendToAccount(ports, state, ' <p>你好&nbsp;</p> ')).toBe(true);
    expect(log.map((l) => (l.startsWith('post:') ? 'post' : l))).toEqual(expected);
  });

  it('sends the text with its format, an empty title and the bar it came from', async () => {
    const { ports, state } = setup({ code: 200, data: { format: 6, title: '本周精选', url: 'http://x' } });
    await sendToAccount(ports, state, '精选', 'menu');
    expect(ports.post).toHaveBeenCalledWith(state.webhook, { content: '精选', format: 0, title: '{}', action: 'menu' });
    expect(ports.storeAccount).toHaveBeenCalledWith({ content: JSON.stringify({ format: 6, title: '本周精选', url: 'http://x' }), format: 6 });
  });

  it('does not send text that is only tags and spaces', async () => {
    const { ports, state } = setup();
    expect(visibleText('<br> &nbsp; ')).toBe('');
    expect(await sendToAccount(ports, state, '<br> &nbsp; ')).toBe(false);
    expect(ports.storeOwn).not.toHaveBeenCalled();
    expect(ports.post).not.toHaveBeenCalled();
  });
});

describe('menu items', () => {
  const item = (type: number, extra: Partial<MenuItem> = {}): MenuItem => ({ id: 1, parentId: 0, name: 'x', type, ...extra });

  it.each([
    ['a command code goes to the hook without a message of the user', item(1, { code: 'weekly' }), [`post:{"content":"weekly","action":"menu","uid":10000}`, 'account:0:{"content":"已收到","format":0}']],
    ['a page opens under the account name', item(2, { content: 'https://a.cn/x' }), ['open:https://a.cn/x:澜歌资讯']],
    ['a canned text is the account message with no request', item(3, { content: '每周一更新' }), ['account:0:每周一更新']],
  ] as const)('%s', async (_name, menuItem, expected) => {
    const { ports, state, log } = setup();
    await runMenuItem(ports, state, menuItem);
    expect(log).toEqual(expected);
  });
});
