// One service object per table. Views and store helpers call these; each reads and writes the database of
// the user opened with `initUserDatabase`.
import { BaseTable } from './base-table';
import {
  DepartmentMembersTable,
  MembersTable,
  MessagesTable,
  MomentsTable,
  ReplysTable,
  UsersTable,
} from './tables';

export { InitializeTable } from './initialize';

export const MessageService = new MessagesTable();
export const ReplyService = new ReplysTable();
export const MemberService = new MembersTable();
export const UserService = new UsersTable();
export const DepartmentMemberService = new DepartmentMembersTable();
export const MomentService = new MomentsTable();

export const ChatappendixService = new BaseTable('Chatappendixs');
export const DisturbService = new BaseTable('Disturbs');
export const FriendService = new BaseTable('Friends');
export const OrgRelationService = new BaseTable('OrgRelations');
export const BothService = new BaseTable('Boths');
export const MomentPermisionService = new BaseTable('MomentPermision');
export const EmoticonService = new BaseTable('Emoticons');
export const EmoticonItemService = new BaseTable('EmoticonItems');
export const GroupService = new BaseTable('Groups');
export const GroupRobotService = new BaseTable('GroupRobots');
export const OfficialService = new BaseTable('Officials');
export const OfficialMenuService = new BaseTable('OfficialMenus');
export const OrganizationService = new BaseTable('Organizations');
export const DepartmentService = new BaseTable('Departments');
export const NewService = new BaseTable('News');
export const CallService = new BaseTable('Calls');
export const CommentService = new BaseTable('Comments');
export const MomentRecordService = new BaseTable('MomentRecords');
