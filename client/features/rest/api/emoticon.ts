// Sticker packs.
import { request } from '../request';

type Id = number | string;
const seg = (v: Id) => encodeURIComponent(String(v));

export const emoticonMail = (page: number) => request({ url: `/emoticon/mall/list/${seg(page)}`, method: 'get' });
export const emoticonAdd = (id: Id) => request({ url: `/emoticon/${seg(id)}`, method: 'post' });
export const emoticon = (id: Id) => request({ url: `/emoticon/item/list/${seg(id)}`, method: 'get' });
