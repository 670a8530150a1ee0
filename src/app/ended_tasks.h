// Entries of the tasks that end at once. Their rows stay in the task table
// so that task ids do not move; each entry ends its own task
// (L_TASK_Terminate(0)) and never returns. Only BTNCTASK, BRASKNETWORKTASK
// and ZENLITHNETWORKTASK are started; RTXCBUG's entry returns at once.
#pragma once

void rtxcbug();
void T_DUMMY_vMain();
void T_BTNC_vMain();
void T_BAROMETER_vMain();
void T_ACC_COMM_vMain();
void T_BUTTON_vMain();
void T_3D_HISTORY_vMain();
void T_3D_PROCESS_vMain();
void T_DEVELOPMENT_vMain();
void T_3D_HISTORY_RENDER_vMain();
void T_BATHYMETRY_vMain();
void T_ETHERNET_vMain();
void T_SOUND_vMain();
void T_SLPD_vMain();
void T_SLPTEST_vMain();
void T_SOCKET_vMain();
void T_XDUCERID_vMain();
void T_GMSG_vMain();
void T_GMSG_vSocketMain();
void T_GMSG_vTestMain();
void T_SLP_CLIENT_vMain();
void T_SUDP_IN_vMain();
void T_SUDP_OUT_vMain();
void T_RADAR_vMain();
void T_RADAR_DATA_vMain();
void T_RADAR_SERVER_vMain();
void T_RADAR_CLIENT_vMain();
void T_ETHBCAST_vMain();
void T_ETH_UPDATER_vMain();
void T_MSSCONTROL_vMain();
void T_MSSBCAST_vMain();
void T_NET_PING_RECEIVE_vMain();
void T_IHELMO_vMain();
void T_IHELMO_REMOTE_vMain();
void T_RADAR_SERVER_CHIRP_vMain();
void T_FCIDSERVER_vMain();
void T_BRASK_NETWORKING_vMain();
void T_ZENLITH_NETWORKING_vMain();
void T_NMEA2K_STACK_vMain();
