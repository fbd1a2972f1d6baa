// Likes and comments on the moments shown: each goes to the server first, then into the local cache and the
// list. A refused one says why; a post the server no longer shows (deleted, or no longer visible) leaves the
// page and the cache.
import type { Ref } from 'vue';
import { ElMessage } from 'element-plus';
import 'element-plus/es/components/message/style/css';
import {
  commentText,
  deleteComment,
  deleteMoment,
  insertComment,
  myLike,
  updateComment,
  withComment,
  withoutComment,
  type Comment,
  type Moment,
} from '@/core/moments';
import * as api from '@/features/rest/api/moments';

/** `sent` clears the comment box of the moment whose comment went out. */
export function useMomentReactions(list: Ref<Moment[]>, me: Ref<number>, sent: (momentId: number) => void) {
  async function refused(m: Moment, answer: { code?: number; message?: string }, fallback: string) {
    if (answer.code === 404) {
      ElMessage.error('该朋友圈已删除或不可见');
      list.value = list.value.filter((x) => x.id !== m.id);
      await deleteMoment(m.id);
      return;
    }
    ElMessage.error(answer.message || fallback);
  }

  function replaceComments(id: number, change: (list: Comment[]) => Comment[]) {
    list.value = list.value.map((m) => (m.id === id ? { ...m, commentList: change(m.commentList ?? []) } : m));
  }

  async function like(m: Moment) {
    const mine = myLike(m, me.value);
    if (mine) {
      await deleteComment(mine.id);
      const answer = await api.delFzCom(mine.id);
      if (answer.code === 200) replaceComments(m.id, (l) => l.filter((c) => c.id !== mine.id));
      else await refused(m, answer, '取消点赞失败');
      return;
    }
    const answer = await api.praiseFzCom(m.id);
    if (answer.code !== 200) return refused(m, answer, '点赞失败');
    const liked: Comment = { id: Number(answer.data), momentId: m.id, type: 2, uid: me.value, content: '', createTime: Number((answer as any).timestamp) || Date.now(), deleted: 0 };
    await insertComment(liked);
    replaceComments(m.id, (l) => withComment(l, liked));
  }

  async function comment(m: Moment, text: string, parent: Comment | null) {
    const content = commentText(text);
    if (!content) return void ElMessage.error('内容不能为空');
    const answer = await api.sendFzCom(
      parent ? { content, momentId: m.id, type: '1', parentId: parent.id } : { content, momentId: m.id, type: '0', uid: me.value },
    );
    if (answer.code !== 200) return refused(m, answer, '评论失败');
    const made: Comment = {
      id: Number(answer.data), momentId: m.id, type: parent ? 1 : 0, uid: me.value, content, deleted: 0,
      createTime: Number((answer as any).timestamp) || Date.now(), ...(parent ? { parentId: parent.id } : {}),
    };
    await insertComment(made);
    replaceComments(m.id, (l) => withComment(l, made));
    sent(m.id);
  }

  async function removeComment(m: Moment, c: Comment) {
    const answer = await api.delFzCom(c.id);
    if (answer.code !== 200) return;
    const { kept } = withoutComment(m.commentList ?? [], c.id);
    await (kept ? updateComment(c.id) : deleteComment(c.id));
    replaceComments(m.id, (l) => withoutComment(l, c.id).list);
  }

  return { like, comment, removeComment, replaceComments };
}
