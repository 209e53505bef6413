/*
 * Both OprNode members defined here, get_state_operating and assign_final, abort whenever called.
 */
#include "model/nodes/opr_node.hpp"

#include "common/abort.hpp"

namespace velquin {

HcpIdent OprNode::get_state_operating() const { abort_model("get_state_operating: not implemented"); }

void OprNode::assign_final(ModelArena&) { abort_model("OprNode: assign() is not implemented"); }

}  // namespace velquin
