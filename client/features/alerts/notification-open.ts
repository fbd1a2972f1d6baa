// A clicked notification opens the conversation its tag names, in this window: the host's "notification-open"
// (the host has already brought the main window forward) or a page notification's click. Only a conversation
// this user's store knows is opened; any other tag is dropped with a log line.
import { GroupService, OfficialService, ReplyService, UserService } from '@/core/db';
import { readConversationTag, taggedPath, type TaggedConversation } from '@/core/conversations/notification-tag';
import { navigateTo } from '@/features/windows/navigation';
import { store } from '@/store';

/** In the list, or a person, group or service account of the store (a conversation the list dropped). */
async function isKnown({ kind, id }: TaggedConversation): Promise<boolean> {
  if ((await ReplyService.getTotals({ type: kind, sender: id })) > 0) return true;
  const parties = kind === 'group' ? GroupService : kind === 'official' ? OfficialService : UserService;
  return (await parties.getTotals({ id })) > 0;
}

/** Resolves with whether the conversation was opened. */
export async function openNotifiedConversation(tag: unknown): Promise<boolean> {
  const target = readConversationTag(tag);
  if (!target || !store.state.user.isLogin) {
    console.warn('通知指向的会话无效');
    return false;
  }
  try {
    if (!(await isKnown(target))) {
      console.warn('通知指向的会话不存在');
      return false;
    }
    await navigateTo(taggedPath(target));
    return true;
  } catch (error) {
    console.warn('打开通知的会话失败', error);
    return false;
  }
}
