// Favorites and service accounts.
import { request } from '../request';

type Id = number | string;
const seg = (v: Id) => encodeURIComponent(String(v));

export const findCollects = () => request({ url: '/note/list', method: 'get' });
export const collect = (data: { format: number; content: string; extra?: string }) => request({ url: '/note/copy', method: 'post', data });
export const delCollect = (id: Id) => request({ url: `/note/${seg(id)}`, method: 'delete' });
export const getOfficalAccountList = (name: string, page = 0, size = 0) =>
  request({ url: `/micro/server/search/${seg(page)}/${seg(size)}`, method: 'get', params: { name } });
export const getOfficalDetail = (id: Id) => request({ url: `/micro/server/${seg(id)}`, method: 'get' });
export const getOfficalmenu = (id: Id) => request({ url: `/micro/server/menu/list/${seg(id)}`, method: 'get' });
export const follow = (id: Id) => request({ url: `/micro/server/subscribe/${seg(id)}`, method: 'post' });
export const unFollow = (id: Id) => request({ url: `/micro/server/subscribe/${seg(id)}`, method: 'delete' });
