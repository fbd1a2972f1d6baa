// The texts groups put into conversations: the name a new group gets, and the notices of group events with
// their highlighted names. Names come from other people, so they are escaped before they go into HTML.

const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
export const escapeHtml = (s: string) => String(s).replace(/[&<>"']/g, (c) => ESCAPES[c]);

/** A name wrapped for the accent colour of the chat view. */
export const highlight = (name: string) => `<span class="text-blue padding-lr-sm">${escapeHtml(name)}</span>`;

/**
 * The name of a group made from the chosen people: with more than two, the first two, the user and "等";
 * otherwise all of them and the user.
 */
export function newGroupName(chosen: readonly string[], own: string): string {
  if (chosen.length > 2) return `${chosen[0]}、${chosen[1]}、${own}等`;
  return [...chosen, own].join('、');
}

export const CREATED_TEXT = '新群组已经创建，开始聊天吧！';
export const invitedMeText = (inviter: string) => `${highlight(inviter)}邀请您加入群聊`;
export const removedMeText = (remover: string) => `${highlight(remover)}将您移出群聊`;
export const leftText = (member: string) => `${highlight(member)}退出群聊`;
export const dissolvedText = (by: string) => `${highlight(by)}解散了群组`;
export const renamedText = (by: string, name: string) => `${escapeHtml(by)}将群名称修改为 ${highlight(name)}`;
export const noticeText = (notice: string) => `群公告<br/>${escapeHtml(notice)}`;
export const transferredText = (to: string) => `群主身份已经转让给${highlight(to)}`;

/** 311: the first three names; four or more end in "...等加入群聊". */
export function joinedText(inviter: string, names: readonly string[]): string {
  const shown = highlight(names.slice(0, 3).join('、'));
  return `${escapeHtml(inviter)}邀请${shown}${names.length > 3 ? '...等加入群聊' : '加入群聊'}`;
}

/** The `name` of a record's title JSON, "未知" when there is none. */
export function titleName(title: unknown): string {
  if (typeof title !== 'string' || !title) return '未知';
  try {
    const name = (JSON.parse(title) as { name?: unknown })?.name;
    return typeof name === 'string' && name ? name : '未知';
  } catch {
    return '未知';
  }
}
