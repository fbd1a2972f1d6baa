// Favorites and service accounts.
import { request } from '../request';

type Id = number | string;
const seg = (v: Id) => encodeURIComponent(String(v));

export const findCollects = (params?: { format?: number; page?: number; size?: number }) => request({ url: '/note/list', method: 'get', params });
export const collect = (data: { format: number; content: string; extra?: string }) => request({ url: '/note/copy', method: 'post', data });
export const delCollect = (id: Id) => request({ url: `/note/${seg(id)}`, method: 'delete' });
export const getOfficalAccountList = (name: string, page = 0, size = 0) =>
  request({ url: `/micro/server/search/${seg(page)}/${seg(size)}`, method: 'get', params: { name } });
export const getOfficalDetail = (id: Id) => request({ url: `/micro/server/${seg(id)}`, method: 'get' });
export const getOfficalmenu = (id: Id) => request({ url: `/micro/server/menu/list/${seg(id)}`, method: 'get' });
export const follow = (id: Id) => request({ url: `/micro/server/subscribe/${seg(id)}`, method: 'post' });
export const unFollow = (id: Id) => request({ url: `/micro/server/subscribe/${seg(id)}`, method: 'delete' });
/** The account's own web hook (an absolute address; the request layer sends the session token only to our server). */
export const sendText = (webhook: string, data: Record<string, unknown>) => request({ url: webhook, method: 'post', data });
