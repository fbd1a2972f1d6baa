import { describe, expect, it, vi } from 'vitest';
import { microEventHandlers, type MicroEventDeps } from './events';

const record = (action: string, sender = '2') => ({ id: '77', action, sender, receiver: '10000', content: '{}', format: '7' });

function deps(followed: boolean, detail: unknown = { code: 200, data: { id: 2, name: '新名字', account: 'ovix_news', webhook: 'w', menuList: [{ id: 9 }] } }) {
  return {
    isFollowed: vi.fn(async () => followed),
    storeMessage: vi.fn(async () => undefined),
    getDetail: vi.fn(async () => detail as never),
    editMicro: vi.fn(async () => undefined),
    emit: vi.fn(),
  } satisfies MicroEventDeps;
}

describe('service-account records', () => {
  it('keeps a message only from a followed account', async () => {
    for (const followed of [true, false]) {
      const d = deps(followed);
      await microEventHandlers(d)['200'](record('200'));
      expect(d.storeMessage).toHaveBeenCalledTimes(followed ? 1 : 0);
    }
  });

  it.each(['202', '203', '204'])('%s loads the account again with its menus and tells the views', async (action) => {
    const d = deps(true);
    await microEventHandlers(d)[action](record(action));
    expect(d.editMicro).toHaveBeenCalledWith(2, expect.objectContaining({ name: '新名字', account: 'ovix_news', webhook: 'w', menuList: [{ id: 9 }] }));
    expect(d.emit).toHaveBeenCalledWith('updateReply', { chatid: 2 });
  });

  it.each([
    ['the server refuses', deps(true, { code: 404, data: null })],
    ['the answer names another account', deps(true, { code: 200, data: { id: 3, name: 'x' } })],
    ['the account is not followed here', deps(false)],
  ])('changes nothing when %s', async (_name, d) => {
    await microEventHandlers(d)['203'](record('203'));
    expect(d.editMicro).not.toHaveBeenCalled();
    expect(d.emit).not.toHaveBeenCalled();
  });
});
