// The user's own profile: name and motto go to the server first and then into the store, so the tool bar and the
// settings page show them at once; the avatar replaces the picture stored under the user's id.
import { siteinfo } from '@/config/siteinfo';
import { setUserMotto, setUserName } from '@/features/rest/api/profile';
import { uploadFile } from '@/features/rest/upload';
import type { Envelope } from '@/features/rest/request';
import type { UserRecord } from '@/features/login/api';
import { store } from '@/store';

export const EMPTY_NAME_TEXT = '昵称不能为空';

export interface ProfileDeps {
  setName: (name: string) => Promise<Envelope>;
  setMotto: (motto: string) => Promise<Envelope>;
  upload: (bucket: string, file: Blob, key: string) => Promise<Envelope | Record<string, never>>;
  user: () => UserRecord | null;
  commitUser: (user: UserRecord) => void;
}

const defaults: ProfileDeps = {
  setName: setUserName,
  setMotto: setUserMotto,
  upload: (bucket, file, key) => uploadFile(bucket, file, key),
  user: () => store.state.user.user,
  commitUser: (user) => store.commit('user/SET_USER', user),
};

/** Null when done; otherwise the text to show. The store changes only once the server took the change. */
export type EditOutcome = string | null;

async function edit(
  field: 'name' | 'motto',
  text: string,
  send: (value: string) => Promise<Envelope>,
  deps: ProfileDeps,
): Promise<EditOutcome> {
  const value = text.trim();
  if (field === 'name' && !value) return EMPTY_NAME_TEXT;
  const user = deps.user();
  if (!user) return '尚未登录';
  if (value === (user[field] ?? '')) return null;
  let answer: Envelope;
  try {
    answer = await send(value);
  } catch (e) {
    return e instanceof Error && e.message ? e.message : '修改失败';
  }
  if (answer?.code !== 200) return answer?.message || '修改失败';
  // The user may have logged out while the answer was on its way.
  const now = deps.user();
  if (now?.id === user.id) deps.commitUser({ ...now, [field]: value });
  return null;
}

export const editName = (text: string, deps: ProfileDeps = defaults) => edit('name', text, deps.setName, deps);
export const editMotto = (text: string, deps: ProfileDeps = defaults) => edit('motto', text, deps.setMotto, deps);

/** Uploads the cropped picture under the user's id, replacing the old avatar. Null when done. */
export async function uploadAvatar(picture: Blob, deps: ProfileDeps = defaults): Promise<EditOutcome> {
  const user = deps.user();
  if (!user) return '尚未登录';
  try {
    const answer = await deps.upload(siteinfo.userIconBucket, picture, String(user.id));
    if ((answer as Envelope).code === 200) return null;
    return (answer as Envelope).message || '头像上传失败';
  } catch (e) {
    return e instanceof Error && e.message ? '头像上传失败：' + e.message : '头像上传失败';
  }
}

/** The avatar's address with a fresh "random" so that a new upload is not served from the cache. */
export function ownAvatarUrl(id: number | string, now = Date.now()): string {
  return siteinfo.baseUrl + siteinfo.avatarConst + id + '?random=' + now;
}
