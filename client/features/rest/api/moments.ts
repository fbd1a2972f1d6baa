// Moments and comments.
import { request } from '../request';

type Id = number | string;
const seg = (v: Id) => encodeURIComponent(String(v));

export const getFzList = (page: number) => request({ url: `/moment/timeline/${seg(page)}`, method: 'get' });
export const getselfFz = (page: number) => request({ url: `/moment/list/me/${seg(page)}`, method: 'get' });
export const getOtherFz = (uid: Id, page: number) => request({ url: `/moment/list/other/${seg(uid)}/${seg(page)}`, method: 'get' });
export const getFzD = (id: Id) => request({ url: `/moment/${seg(id)}`, method: 'get' });
export const postPubFz = (data: { type: number; content: string; text: string; visibleType: number; metadata: string }) =>
  request({ url: '/moment', method: 'post', data });
export const delPubFz = (id: Id) => request({ url: `/moment/${seg(id)}`, method: 'delete' });
export const sendFzCom = (data: { content: string; momentId: Id; type: '0' | '1'; uid?: Id; parentId?: Id }) =>
  request({ url: '/comment', method: 'post', data });
export const getFzCom = (id: Id) => request({ url: `/comment/${seg(id)}`, method: 'get' });
export const delFzCom = (id: Id) => request({ url: `/comment/${seg(id)}`, method: 'delete' });
export const praiseFzCom = (momentId: Id) =>
  request({ url: `/comment/praise/${seg(momentId)}`, method: 'post', data: { momentId } });
