import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { closeUserDb, initUserDatabase, OfficialMenuService } from '@/core/db';
import { buildMenuTree, toMenuItem } from './menu-tree';
import { editMicro, findOfficial, findOfficials, insertMicro, storedMenus, toAccount, unfollowMicro } from './officials';

let n = 0;
beforeEach(() => initUserDatabase(`officials${++n}`));
afterEach(() => closeUserDb());

const news = toAccount({
  id: 2, name: '澜歌资讯', account: 'ovix_news', greet: '欢迎',
  menuList: [{ id: 4, parentId: 0, name: '本周精选', type: 1, code: 'weekly', sort: 1 }, { id: 5, parentId: 0, name: '更多', type: 0, sort: 2 }],
})!;

describe('followed accounts on this device', () => {
  it('keeps the menus apart, finds by name, replaces menus on change and forgets both on unfollow', async () => {
    await insertMicro(news);
    await insertMicro(toAccount({ id: 1, name: '澜歌服务号', account: 'ovix_official' })!);
    expect((await findOfficial(2))).toMatchObject({ name: '澜歌资讯', remove: 0, disturb: 0 });
    expect((await findOfficial(2))?.menuList).toBeUndefined();
    expect((await findOfficials('资讯')).map((r) => r.id)).toEqual([2]);
    expect((await findOfficials()).length).toBe(2);
    expect((await storedMenus(2)).map((m) => m.id).sort()).toEqual([4, 5]);

    await editMicro(2, { name: '澜歌周刊', menuList: [{ id: 6, parentId: 0, name: '关于', type: 3, content: '每周一更新' }] });
    expect((await findOfficial(2))?.name).toBe('澜歌周刊');
    expect((await storedMenus(2)).map((m) => m.id)).toEqual([6]);

    await unfollowMicro(2);
    expect(await findOfficial(2)).toBeNull();
    expect(await OfficialMenuService.getTable({ serverId: 2 })).toEqual([]);
  });

  it('takes no account without a usable id', () => {
    expect([toAccount(null), toAccount({ id: 'x' }), toAccount({ id: -1 }), toAccount({ id: 1.5 })]).toEqual([null, null, null, null]);
  });
});

describe('the menu tree', () => {
  it('nests sub-items under their parent in sort order and leaves out orphans', () => {
    const tree = buildMenuTree(
      [
        { id: 7, parentId: 5, name: '官方网站', type: 2, sort: 2 },
        { id: 5, parentId: 0, name: '更多', type: 0, sort: 2 },
        { id: 6, parentId: 5, name: '关于我们', type: 3, sort: 1 },
        { id: 4, parentId: 0, name: '本周精选', type: 1, sort: 1 },
        { id: 8, parentId: 99, name: '孤儿', type: 3, sort: 0 },
      ].map(toMenuItem),
    );
    expect(tree.map((n) => [n.name, n.children.map((c) => c.name)])).toEqual([
      ['本周精选', []],
      ['更多', ['关于我们', '官方网站']],
    ]);
  });
});
