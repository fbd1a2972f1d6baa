import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('element-plus', () => ({ ElMessage: { error: vi.fn(), success: vi.fn() } }));
vi.mock('element-plus/es/components/message/style/css', () => ({}));
vi.mock('element-plus/es/components/message-box/style/css', () => ({}));
vi.mock('@/features/rest/api/contacts', () => ({
  FindUser: vi.fn(),
  applyFriend: vi.fn(),
  agreeFriend: vi.fn(),
  getUserInfo: vi.fn(),
  setFalias: vi.fn(),
  deleteFriend: vi.fn(),
}));

import { ElMessage } from 'element-plus';
import * as api from '@/features/rest/api/contacts';
import { closeUserDb, initUserDatabase, MessageService, NewService, OrgRelationService, ReplyService, UserService } from '@/core/db';
import { insertApply, relationOf, type Apply } from '@/core/contacts';
import { store } from '@/store';
import { acceptRequest, findByPhone, removeFriend, sendRequest } from './actions';

const ME = { id: 10004, name: '赵磊', telephone: '+8613800000004' };
const LIN = { id: 10001, name: '林晓', organizationId: 1 };
let n = 0;

beforeEach(async () => {
  vi.clearAllMocks();
  store.commit('user/SET_USER', ME);
  await initUserDatabase(`actions${++n}`);
  await OrgRelationService.insert([LIN]);
  await UserService.insert([{ ...LIN, remove: 0, disturb: 0 }]);
  await insertApply(LIN.id, LIN.name, '我是林晓', 500);
});
afterEach(() => closeUserDb());

const apply = async () => (await NewService.getTable({ id: LIN.id }))[0] as unknown as Apply;

describe('accepting a request', () => {
  it('makes the colleague a friend with the remark, marks the request and opens the chat with a read notice', async () => {
    vi.mocked(api.agreeFriend).mockResolvedValue({ code: 200, message: '', data: null });
    vi.mocked(api.getUserInfo).mockResolvedValue({ code: 200, message: '', data: { id: LIN.id, name: LIN.name } });
    expect(await acceptRequest(await apply(), ' 小林 ')).toBe(true);
    expect(api.agreeFriend).toHaveBeenCalledWith({ uid: LIN.id, alias: '小林' });
    expect(await relationOf(LIN.id)).toBe('both');
    expect((await apply()).status).toBe(1);
    const [notice] = await MessageService.getTable({ action: '106' });
    expect(notice).toMatchObject({ sender: ME.id, receiver: LIN.id, unread: 0, content: '你已添加了林晓，现在可以开始聊天了。' });
    const [reply] = await ReplyService.getTable({ type: 'chat', sender: LIN.id });
    expect(reply).toMatchObject({ badge: 0, alias: '小林' });
    expect((await UserService.getTable({ id: LIN.id }))[0].alias).toBe('小林');
    expect(store.state.user.aliasMap[String(LIN.id)]).toBe('小林');
  });

  it('makes the friend from the request when the profile cannot be fetched after the server accepted', async () => {
    vi.mocked(api.agreeFriend).mockResolvedValue({ code: 200, message: '', data: null });
    vi.mocked(api.getUserInfo).mockRejectedValue(new Error('timeout of 20000ms exceeded'));
    expect(await acceptRequest(await apply(), '')).toBe(true);
    expect(await relationOf(LIN.id)).toBe('both');
    expect((await apply()).status).toBe(1);
    expect((await MessageService.getTable({ action: '106' }))[0].content).toBe('你已添加了林晓，现在可以开始聊天了。');
  });

  it('changes nothing here when the server refuses', async () => {
    vi.mocked(api.agreeFriend).mockResolvedValue({ code: 404, message: '好友申请不存在', data: null });
    expect(await acceptRequest(await apply(), '')).toBe(false);
    expect(ElMessage.error).toHaveBeenCalledWith('好友申请不存在');
    expect(await relationOf(LIN.id)).toBe('colleague');
    expect((await apply()).status).toBe(0);
    expect(await MessageService.getTable()).toEqual([]);
  });
});

describe('finding and asking', () => {
  it('never asks the server about one\'s own number or an empty request', async () => {
    expect(await findByPhone('13800000004')).toBeNull();
    expect(ElMessage.error).toHaveBeenCalledWith('不能添加自己哟~!');
    expect(await sendRequest(LIN.id, '   ')).toBe(false);
    expect(ElMessage.error).toHaveBeenCalledWith('请填写验证信息~!');
    expect(api.FindUser).not.toHaveBeenCalled();
    expect(api.applyFriend).not.toHaveBeenCalled();
  });

  it('shows the server\'s message for an unknown number and fills in the typed number for a stranger', async () => {
    vi.mocked(api.FindUser).mockResolvedValueOnce({ code: 404, message: '未找到该用户', data: null });
    expect(await findByPhone('13900000000')).toBeNull();
    expect(ElMessage.error).toHaveBeenCalledWith('未找到该用户');
    vi.mocked(api.FindUser).mockResolvedValueOnce({ code: 200, message: '', data: { id: 5, name: 'X', telephone: '' } });
    expect(await findByPhone('13900000001')).toMatchObject({ id: 5, telephone: '+8613900000001' });
  });
});

describe('removing a friend', () => {
  // Lin becomes a friend through the inbox, which also opens the conversation with a notice.
  beforeEach(async () => {
    vi.mocked(api.agreeFriend).mockResolvedValue({ code: 200, message: '', data: null });
    vi.mocked(api.getUserInfo).mockResolvedValue({ code: 200, message: '', data: { id: LIN.id, name: LIN.name } });
    await acceptRequest(await apply(), '');
  });

  it.each([
    { answer: { code: 200, message: '' }, removed: true },
    { answer: { code: 404, message: '对方不是您的好友' }, removed: true },
    { answer: { code: 500, message: '服务器内部错误' }, removed: false, says: '服务器内部错误' },
  ])('server answers $answer.code: removed here $removed', async ({ answer, removed, says }) => {
    vi.mocked(api.deleteFriend).mockResolvedValue({ ...answer, data: null });
    expect(await removeFriend(LIN.id)).toBe(removed);
    expect(await relationOf(LIN.id)).toBe(removed ? 'colleague' : 'both');
    expect((await MessageService.getTable()).length).toBe(removed ? 0 : 1);
    expect((await ReplyService.getTable({ type: 'chat', sender: LIN.id })).length).toBe(removed ? 0 : 1);
    if (says) expect(ElMessage.error).toHaveBeenCalledWith(says);
  });
});
