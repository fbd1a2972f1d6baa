import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeUserDb, CommentService, initUserDatabase, MomentRecordService } from '../db';
import { prepareMomentRecord } from '../dispatch/actions';
import {
  buildPost,
  checkChosen,
  commentText,
  deleteComment,
  fetchMomentPage,
  getLocalFzList,
  insertComment,
  insertFzList,
  markSeen,
  mediaOf,
  momentCounts,
  momentEventHandlers,
  withoutComment,
  type Comment,
  type Draft,
  type Moment,
} from '.';

const ME = 10001;
let n = 0;
beforeEach(async () => {
  await initUserDatabase(`moments${++n}`);
});
afterEach(() => closeUserDb());

const picture = { bucket: 'ovix-moment-space', image: 'u1.jpg', thumb: 'u2.jpg', ow: 600, oh: 300, tw: 480, th: 240 };
const moment = (id: number, createTime: number, commentList: Comment[] = []): Moment => ({
  id, uid: 10002, type: 3, text: `m${id}`, content: '', metadata: '{}', createTime, commentList,
});
const comment = (id: number, fields: Partial<Comment> = {}): Comment => ({ id, momentId: 1, uid: 10002, type: 0, content: 'c', deleted: false, createTime: id, ...fields });

describe('choosing media', () => {
  const limits = { img_size: 10, video_size: 50 };
  const MiB = 1024 * 1024;
  it.each([
    ['a small picture', { pictures: 0, video: false }, [{ name: 'a.png', size: MiB }], null],
    ['a picture over the limit', { pictures: 0, video: false }, [{ name: 'a.jpeg', size: 11 * MiB }], '请选择10MB以内的图片'],
    ['an MP4 and a PNG together', { pictures: 0, video: false }, [{ name: 'a.mp4', size: MiB }, { name: 'b.png', size: MiB }], '图片和视频不能一起上传'],
    ['a picture after a video', { pictures: 0, video: true }, [{ name: 'b.png', size: MiB }], '图片和视频不能一起上传'],
    ['a video that is not MP4', { pictures: 0, video: false }, [{ name: 'a.mov', size: MiB }], '上传视频大小不能超过 50MB!'],
    ['a second video', { pictures: 0, video: true }, [{ name: 'a.mp4', size: MiB }], '上传视频大小不能超过 50MB!'],
    ['a tenth picture', { pictures: 9, video: false }, [{ name: 'a.png', size: MiB }], '最多只能上传9张图片'],
  ])('%s', (_name, attached, chosen, refusal) => {
    expect(checkChosen(attached, chosen, limits)).toBe(refusal);
  });
});

describe('the post a draft makes', () => {
  const draft = (d: Partial<Draft>): Draft => ({ tab: 'media', text: '', pictures: [], visibleType: 0, visibleList: [], ...d });
  it.each([
    ['text only', draft({ text: 'hi' }), 3],
    ['one picture', draft({ pictures: [picture] }), 0],
    ['several pictures', draft({ pictures: [picture, picture] }), 4],
    ['a link', draft({ tab: 'link', link: 'example.com/a', linkTitle: 'A' }), 1],
  ])('%s', (_name, d, type) => {
    const made = buildPost(d);
    expect('post' in made && made.post.type).toBe(type);
  });
  it.each([
    ['nothing at all', draft({ text: '  ' }), '不能发表空内容哟!'],
    ['a bad link', draft({ tab: 'link', link: 'not a link' }), '请填入正确的链接!'],
    ['chosen visibility without people', draft({ text: 'x', visibleType: 2 }), '没有选择好友!'],
  ])('refuses %s', (_name, d, error) => {
    expect(buildPost(d)).toEqual({ error });
  });
  it('keeps the chosen people only where the visibility uses them', () => {
    const made = buildPost(draft({ text: 'x', visibleType: 3, visibleList: [7] }));
    expect('post' in made && JSON.parse(made.post.metadata)).toEqual({ device: '', location: {}, visibleList: [7] });
  });
});

it('a comment keeps its lines and drops the markup', () => {
  expect(commentText('第一行<br>第二行<div></div><br>')).toBe('第一行\n第二行');
  expect(commentText('<br><br>')).toBeNull();
});

it('content that does not match its type shows as text only', () => {
  expect(mediaOf({ type: 0, content: '' })).toEqual({ pictures: [], video: null, link: null });
  expect(mediaOf({ type: 4, content: JSON.stringify([picture, { x: 1 }]) }).pictures).toEqual([picture]);
});

it('deleting a comment that has a reply keeps a hidden placeholder', () => {
  const list = [comment(1), comment(2, { type: 1, parentId: 1 }), comment(3)];
  expect(withoutComment(list, 1)).toEqual({ kept: true, list: [{ ...list[0], deleted: 1 }, list[1], list[2]] });
  expect(withoutComment(list, 3)).toEqual({ kept: false, list: list.slice(0, 2) });
});

describe('the cache', () => {
  it('serves pages newest first with their comments, and a refreshed page replaces removed comments', async () => {
    await insertFzList([moment(1, 100, [comment(10), comment(11)]), moment(2, 200)]);
    await insertFzList([moment(1, 100, [comment(11, { deleted: true })])]);
    const page = await getLocalFzList(0, 20);
    expect(page.data.map((m) => m.id)).toEqual([2, 1]);
    expect(page.data[1].commentList).toMatchObject([{ id: 11, deleted: 1 }]);
    expect((await getLocalFzList(1, 20)).code).toBe(0);
  });
  it('a like followed by an unlike leaves no like', async () => {
    await insertComment(comment(5, { type: 2, uid: ME }));
    await deleteComment(5);
    expect(await CommentService.getTable({ type: 2 })).toEqual([]);
  });
});

describe('where a page of posts comes from', () => {
  const server = () => {
    const answer = async () => ({ code: 200, data: [moment(9, 900)], page: { currentPage: 0, countPage: 1 } });
    return { getFzList: vi.fn(answer), getselfFz: vi.fn(answer), getOtherFz: vi.fn(answer) };
  };
  const timeline = { album: null, me: ME, page: 0, force: false };

  it('the timeline opens from the cache without a request once the cache holds posts', async () => {
    const api = server();
    expect((await fetchMomentPage(timeline, api)).fromCache).toBeUndefined();
    expect(api.getFzList).toHaveBeenCalledWith(0);

    await insertFzList([moment(1, 100)]);
    const cached = await fetchMomentPage(timeline, api);
    expect(cached).toMatchObject({ code: 200, fromCache: true, data: [{ id: 1 }] });
    expect(api.getFzList).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['something unseen', { ...timeline, force: true }, 'getFzList', [0]],
    ['a later page', { ...timeline, page: 2 }, 'getFzList', [2]],
    ['the user\'s own album', { ...timeline, album: ME }, 'getselfFz', [0]],
    ['another person\'s album', { ...timeline, album: 10003, page: 1 }, 'getOtherFz', [10003, 1]],
  ] as const)('%s asks the server', async (_name, q, call, args) => {
    await insertFzList([moment(1, 100)]);
    const api = server();
    await fetchMomentPage(q, api);
    expect(api[call]).toHaveBeenCalledWith(...args);
  });
});

describe('moment records from the push stream', () => {
  const deps = () => ({
    getFzD: vi.fn(async (id: string) => ({ code: 200, data: moment(Number(id), 300) })),
    getFzCom: vi.fn(async (id: string) => ({ code: 200, data: comment(Number(id), { uid: 10003 }) })),
    emit: vi.fn(),
  });
  const record = (action: string, fields: Record<string, string> = {}) =>
    prepareMomentRecord({ id: String(Math.random()).slice(2, 10), action, sender: '7', receiver: String(ME), extra: '10002', ...fields }, ME);

  it('a friend\'s new moment is cached and lights the dot', async () => {
    const d = deps();
    await momentEventHandlers(d)['500'](record('500'));
    expect((await getLocalFzList(0, 20)).data.map((m) => m.id)).toEqual([7]);
    expect(await momentCounts()).toEqual({ number: 0, dot: true });
    expect(d.emit).toHaveBeenCalledWith('updateMomentNumber', expect.anything());
  });

  it('a comment on the user\'s moment counts in the badge, offline as live, once it can be fetched', async () => {
    const d = deps();
    const handlers = momentEventHandlers(d);
    await handlers['502'](record('502', { extra: String(ME), content: '40' }));
    d.getFzCom.mockResolvedValueOnce({ code: 404, data: null } as never);
    await handlers['502'](record('502', { extra: String(ME), content: '41' }));
    await handlers['502'](record('502', { content: '42' })); // someone else's moment: only the dot
    expect(await momentCounts()).toEqual({ number: 1, dot: true });
    const [stored] = await MomentRecordService.getTable({ content: '40' });
    expect(stored).toMatchObject({ isMe: 1, uid: 10003, sender: '7', unread: 1 });
    expect(d.emit).toHaveBeenCalledWith('updateMoment', { message: expect.objectContaining({ id: 40 }), action: '502' });

    expect(await markSeen('mine')).toBe(1);
    expect(await momentCounts()).toEqual({ number: 0, dot: true });
  });

  it('a deleted moment leaves the cache and the open page hears of it', async () => {
    const d = deps();
    const handlers = momentEventHandlers(d);
    await handlers['500'](record('500'));
    await handlers['501'](record('501'));
    expect((await getLocalFzList(0, 20)).data).toEqual([]);
    expect(d.emit).toHaveBeenCalledWith('updateMoment', { message: expect.objectContaining({ sender: '7' }), action: '501' });
  });

  it('a removed comment of the user\'s moment asks for the records of that comment to go', async () => {
    const d = deps();
    await momentEventHandlers(d)['503'](record('503', { extra: String(ME), content: '40' }));
    expect(d.emit).toHaveBeenCalledWith('updateMomentNumber', expect.objectContaining({ type: 'del' }));
  });
});
