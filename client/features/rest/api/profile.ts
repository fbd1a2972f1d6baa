// The user's own profile.
import { request } from '../request';

export const setUserName = (name: string) => request({ url: '/user/name', method: 'patch', params: { name } });
export const setUserMotto = (motto: string) => request({ url: '/user/motto', method: 'patch', params: { motto } });
